/*
 * Walks a JPEG's header from marker to marker by the stated lengths, without reading what the
 * segments hold, and tells which of them carry EXIF.
 */
#include "jpeg/jpeg_markers.h"

#include <cstring>

namespace {

const unsigned kStartOfImage = 0xD8, kStartOfScan = 0xDA, kApp1 = 0xE1;

// Markers that stand alone, without a length: TEM and the restarts.
bool StandsAlone(unsigned marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

}  // namespace

std::vector<JpegSegment> HeaderSegments(const std::uint8_t* file, std::size_t size) {
  std::vector<JpegSegment> segments;
  if (size < 2 || file[0] != 0xFF || file[1] != kStartOfImage) return segments;
  std::size_t at = 2;
  while (at + 2 <= size && file[at] == 0xFF) {
    const unsigned marker = file[at + 1];
    if (marker == 0xFF) {  // fill bytes before a marker
      ++at;
      continue;
    }
    if (marker == kStartOfScan) break;
    if (StandsAlone(marker)) {
      at += 2;
      continue;
    }
    if (at + 4 > size) break;
    const std::size_t length = std::size_t(file[at + 2]) << 8 | file[at + 3];
    // The stated length counts its own two bytes but not the marker's: 16 means 18 bytes in the
    // file, and less than 2 is no segment.
    if (length < 2 || length + 2 > size - at) break;
    segments.push_back({marker, at, length + 2});
    at += length + 2;
  }
  return segments;
}

bool IsExifSegment(const std::uint8_t* file, const JpegSegment& segment) {
  // The length is tested first, so that the comparison stays inside the segment.
  return segment.marker == kApp1 && segment.DataLength() >= 5 &&
         std::memcmp(file + segment.DataStart(), "Exif\0", 5) == 0;
}
