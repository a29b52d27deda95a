/*
 * Decodes a TIFF page one band of rows at a time and copies the rows into a FreeImage picture.
 * Decode sets the band's row range, makes room and reads its strips or tiles, plane after plane;
 * Put then writes those rows, reordering samples as the plan says. Both share the row range and
 * the buffer, so Put is valid only after a Decode that returned true.
 */
#include "tiff/tiff_band_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

std::uint32_t Planes(const TiffReadPlan& plan) { return plan.planes ? plan.samples : 1; }

// The row of pixels whose samples start at `from[s]`, `step` bytes from one
// pixel to the next, written as the picture keeps it.
void Interleave(const std::uint8_t* const* from, unsigned step, const TiffReadPlan& plan, std::uint8_t* to) {
  // Indexed by the sample's place in the picture: place 0 takes sample 2 and place 2 takes sample
  // 0, so R, G, B, A is written as B, G, R, A.
  static const unsigned kSwapped[] = {2, 1, 0, 3};
  const unsigned bytes = plan.sampleBytes;
  for (std::uint32_t x = 0; x < plan.width; ++x) {
    for (unsigned d = 0; d < plan.samples; ++d) {
      const unsigned s = plan.order == SampleOrder::kSwapRedBlue ? kSwapped[d] : d;
      std::memcpy(to, from[s] + std::size_t(x) * step, bytes);
      to += bytes;
    }
  }
}

void SwapRedBlue(const std::uint8_t* from, unsigned samples, std::uint32_t width, std::uint8_t* to) {
  if (samples == 3) {
    for (std::uint32_t x = 0; x < width; ++x, from += 3, to += 3) {
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
    }
    return;
  }
  for (std::uint32_t x = 0; x < width; ++x, from += 4, to += 4) {
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
    to[3] = from[3];
  }
}

}  // namespace

// Rounds up so that a short last band counts: 100 rows in bands of 16 give 115 / 16 = 7, the last
// holding 4 rows.
std::uint32_t BandCount(const TiffReadPlan& plan) {
  return std::uint32_t((std::uint64_t(plan.height) + plan.bandRows - 1) / plan.bandRows);
}

bool BandReader::Decode(std::uint32_t band) {
  top_ = band * plan_.bandRows;
  bandRows_ = std::min(plan_.bandRows, plan_.height - top_);
  // Room for a full band even when the last is short, since the planes lie plan_.bandRows rows
  // apart whatever the band holds.
  if (!Reserve(rows_, rowsSize_, plan_.rowBytes * plan_.bandRows * Planes(plan_)) ||
      (plan_.tiled && !Reserve(block_, blockSize_, plan_.blockBytes))) {
    return false;
  }
  return plan_.tiled ? DecodeTiles(band, bandRows_) : DecodeStrips(band, bandRows_);
}

bool BandReader::Reserve(std::unique_ptr<std::uint8_t[]>& buffer, std::uint64_t& size, std::uint64_t bytes) {
  if (bytes <= size) return true;
  if (bytes > std::uint64_t(PTRDIFF_MAX)) return false;
  buffer.reset(new (std::nothrow) std::uint8_t[std::size_t(bytes)]);
  // Zero after a failure, so that a later call does not take the null buffer for one with room.
  size = buffer ? bytes : 0;
  return buffer != nullptr;
}

void BandReader::Put(FIBITMAP* picture) const {
  for (std::uint32_t row = 0; row < bandRows_; ++row) PutRow(picture, top_ + row, row);
}

bool BandReader::DecodeStrips(std::uint32_t band, std::uint32_t rows) {
  const std::uint32_t bands = BandCount(plan_);
  const tmsize_t wanted = tmsize_t(plan_.rowBytes * rows);
  for (std::uint32_t plane = 0; plane < Planes(plan_); ++plane) {
    std::uint8_t* to = rows_.get() + plan_.rowBytes * plan_.bandRows * plane;
    if (plan_.clearFirst) std::memset(to, 0, std::size_t(wanted));
    // One plane's strips are all numbered before the next plane's: with 7 bands, band 3 of plane 2
    // is strip 17. A short read fails too.
    if (TIFFReadEncodedStrip(tiff_, plane * bands + band, to, wanted) != wanted) return false;
  }
  return true;
}

bool BandReader::DecodeTiles(std::uint32_t band, std::uint32_t rows) {
  const std::uint32_t top = band * plan_.bandRows;
  const std::uint64_t tileRowBytes = TIFFTileRowSize64(tiff_);
  for (std::uint32_t plane = 0; plane < Planes(plan_); ++plane) {
    std::uint8_t* band_rows = rows_.get() + plan_.rowBytes * plan_.bandRows * plane;
    for (std::uint32_t left = 0; left < plan_.width; left += plan_.tileWidth) {
      const ttile_t tile = TIFFComputeTile(tiff_, left, top, 0, std::uint16_t(plane));
      if (plan_.clearFirst) std::memset(block_.get(), 0, std::size_t(plan_.blockBytes));
      if (TIFFReadEncodedTile(tiff_, tile, block_.get(), tmsize_t(plan_.blockBytes)) != tmsize_t(plan_.blockBytes)) {
        return false;
      }
      const std::uint64_t from = std::uint64_t(left) * plan_.pixelBits / 8;
      // Cuts off a last tile's padding: with 100 pixels of 24 bits and tiles 64 wide, the second
      // tile starts at byte 192 and gives min(192, 300 - 192) = 108 bytes.
      const std::uint64_t bytes = std::min(tileRowBytes, plan_.rowBytes - from);
      for (std::uint32_t row = 0; row < rows; ++row) {
        std::memcpy(band_rows + plan_.rowBytes * row + from, block_.get() + tileRowBytes * row, bytes);
      }
    }
  }
  return true;
}

void BandReader::PutRow(FIBITMAP* picture, std::uint32_t y, std::uint32_t row) const {
  // FreeImage keeps the bottom row first, so page row 0 goes to scan line height - 1.
  std::uint8_t* to = FreeImage_GetScanLine(picture, int(plan_.height - 1 - y));
  const std::uint8_t* from = rows_.get() + plan_.rowBytes * row;
  if (plan_.planes) {
    const std::uint8_t* planes[4];
    for (unsigned s = 0; s < plan_.samples; ++s) planes[s] = from + plan_.rowBytes * plan_.bandRows * s;
    Interleave(planes, plan_.sampleBytes, plan_, to);
  } else if (plan_.order == SampleOrder::kSwapRedBlue) {
    SwapRedBlue(from, plan_.samples, plan_.width, to);
  } else {
    std::memcpy(to, from, std::min<std::uint64_t>(plan_.rowBytes, FreeImage_GetLine(picture)));
  }
}
