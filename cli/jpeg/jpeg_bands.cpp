/*
 * Lets a JPEG be coded in parallel as bands of rows and spliced into one file without coding
 * anything again. BlockRowsPerBand sets the band's height, CodeBands shares the bands out among
 * threads, and JoinBands puts the results together in band order. The splice works because a
 * decoder starts its DC prediction afresh at each restart marker, just as each band's own coder
 * did at its start.
 */
#include "jpeg/jpeg_bands.h"

#include "jpeg/jpeg_markers.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace {

// Where the start of scan of a band's file begins; 0 if it has none.
std::size_t ScanStart(const std::vector<std::uint8_t>& file) {
  // HeaderSegments stops before the start of scan, so the scan must begin where the last segment
  // ends.
  const std::vector<JpegSegment> segments = HeaderSegments(file.data(), file.size());
  if (segments.empty()) return 0;
  const std::size_t at = segments.back().start + segments.back().length;
  return at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] == 0xDA ? at : 0;
}

// A start of frame of a sequential or progressive Huffman-coded JPEG.
bool IsFrame(unsigned marker) { return marker >= 0xC0 && marker <= 0xC2; }

}  // namespace

// With 5000 units a row, 65535 / 5000 gives 13 rows, an interval of 65000; with 100 units the
// limit of 16 holds.
unsigned BlockRowsPerBand(unsigned perRow) { return std::max(1u, std::min(16u, 65535u / std::max(perRow, 1u))); }

void CodeBands(std::size_t count, int threads, const std::function<void(std::size_t band)>& code) {
  std::atomic<std::size_t> next{0};
  auto work = [&]() {
    for (std::size_t band = next++; band < count; band = next++) code(band);
  };
  std::vector<std::thread> helpers;
  const std::size_t helping = std::min(count, std::size_t(std::max(threads, 1))) - 1;
  try {
    for (std::size_t i = 0; i < helping; ++i) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads: the same bands, only slower.
  }
  work();
  // The helpers use `next` and `code` by reference, so they must end before this returns.
  for (std::thread& helper : helpers) helper.join();
}

bool JoinBands(const std::vector<std::vector<std::uint8_t>>& bands, unsigned height, unsigned interval,
               const std::vector<std::uint8_t>& markers, std::vector<std::uint8_t>& file) {
  const std::vector<std::uint8_t>& first = bands[0];
  const std::size_t scan = ScanStart(first);
  if (scan == 0) return false;
  file.assign(first.begin(), first.begin() + 2);
  file.insert(file.end(), markers.begin(), markers.end());
  const std::size_t tablesFrom = file.size();
  file.insert(file.end(), first.begin() + 2, first.begin() + long(scan));
  for (const JpegSegment& segment : HeaderSegments(file.data(), file.size())) {
    // Segments that came from `markers` lie before `tablesFrom` and stay as they are.
    if (segment.start < tablesFrom || !IsFrame(segment.marker)) continue;
    // The frame's data starts with its sample precision; the height follows, high byte first: 600
    // is 0x02, 0x58.
    file[segment.DataStart() + 1] = std::uint8_t(height >> 8);
    file[segment.DataStart() + 2] = std::uint8_t(height & 0xFF);
  }
  if (bands.size() > 1) {
    file.insert(file.end(), {0xFF, 0xDD, 0x00, 0x04, std::uint8_t(interval >> 8), std::uint8_t(interval & 0xFF)});
  }
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const std::vector<std::uint8_t>& band = bands[i];
    const std::size_t from = i == 0 ? scan : ScanStart(band);
    if (from == 0 || band.size() < from + 6) return false;
    // The first band's scan header stays; the others' coded data alone.
    const std::size_t data = i == 0 ? from : from + 2 + (std::size_t(band[from + 2]) << 8 | band[from + 3]);
    // Restart markers cycle through 0xD0 to 0xD7: band 1 follows 0xD0, band 8 0xD7, band 9 0xD0
    // again.
    if (i > 0) file.insert(file.end(), {0xFF, std::uint8_t(0xD0 + (i - 1) % 8)});
    file.insert(file.end(), band.begin() + long(data), band.end() - 2);  // without the end of image
  }
  file.insert(file.end(), {0xFF, 0xD9});
  return true;
}
