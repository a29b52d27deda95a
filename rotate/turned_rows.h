// The input's pixels as the first pass reads them: runs of the rows of the
// input turned by quarter turns, without making the turned image.
#ifndef ZEM_ROTATE_TURNED_ROWS_H
#define ZEM_ROTATE_TURNED_ROWS_H

#include <FreeImage.h>

#include "bits.h"
#include "first_pass.h"
#include "image_rows.h"
#include "transparency.h"
#include "tuning.h"
#include "turn_map.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <new>

namespace zem {

// Copies `count` pixels of Bytes bytes, `from` and `to` stepping by the
// given bytes from one to the next.
template <unsigned Bytes>
void CopyPixels(const BYTE* from, std::ptrdiff_t fromStep, BYTE* to, std::ptrdiff_t toStep, long long count) {
  for (long long i = 0; i < count; ++i) std::memcpy(to + i * toStep, from + i * fromStep, Bytes);
}

// Reads, for one band of the first pass, the source pixels each of its
// rows needs: a 1-bit input's pixels as 255 for light and 0 for dark, and
// colours premultiplied when the picture is sheared so. Rows are asked for
// in rising order.
template <class Sample>
class TurnedRows {
 public:
  // The band of `count` columns from `firstColumn` of `first`; false when
  // the memory cannot be had.
  bool Start(const FirstShear& first, int firstColumn, int count) {
    first_ = &first;
    bits_ = FreeImage_GetBits(first.image);
    pitch_ = FreeImage_GetPitch(first.image);
    map_ = TurnMap{FreeImage_GetWidth(first.image), FreeImage_GetHeight(first.image), first.turns};
    firstColumn_ = firstColumn;
    count_ = count;
    channels_ = first.layout.channels;
    pixelBytes_ = first.layout.PixelBytes();
    tileCapacity_ = TileRowsFor(unsigned(pixelBytes_));
    tileWidth_ = count + 2 + tileCapacity_;
    memory_.reset(new (std::nothrow) Sample[SamplesFor(first, count)]);
    if (!memory_) return false;
    pixels_ = memory_.get();
    tile_ = pixels_ + (count + 1) * channels_;
    return true;
  }

  // The samples this reader holds for a band of `count` columns.
  static std::size_t SamplesFor(const FirstShear& first, int count) {
    const std::size_t channels = first.layout.channels;
    const std::size_t tileRows = TileRowsFor(first.layout.PixelBytes());
    const std::size_t tile = first.turns % 2 == 1 ? tileRows * (count + 2 + tileRows) * channels : 0;
    return (count + 1) * channels + tile;
  }

  // The source pixel that the band's first column of row y comes from,
  // b - o (it may lie outside the row).
  long long Start(long long y) const { return firstColumn_ - static_cast<long long>(first_->rowShifts[y].offset); }

  // Pixels from .. to - 1 of the turned input's row y, within the band's
  // reach (Start(y) - 1 .. Start(y) + count).
  const Sample* Pixels(long long y, long long from, long long to) {
    if (first_->turns % 2 == 1) return TiledPixels(y, from);
    const long long count = to - from;
    const BYTE* row = RowAt(bits_, pitch_, map_.Row(y, 0));
    if (first_->oneBit && first_->turns == 0) {
      ExpandBits(row, from, to, first_->lowIsLight, reinterpret_cast<BYTE*>(pixels_));
      return pixels_;
    }
    if (first_->oneBit) {
      for (long long x = from; x < to; ++x) pixels_[x - from] = LightOrDark(row, map_.Column(y, x));
      return pixels_;
    }
    if (first_->turns == 0) {
      const BYTE* start = row + std::size_t(from) * pixelBytes_;
      if (!first_->premultiplied) return reinterpret_cast<const Sample*>(start);
      PremultiplyRow(first_->layout, start, reinterpret_cast<BYTE*>(pixels_), count);
      return pixels_;
    }
    // A half turn: the row read backwards.
    BYTE* out = reinterpret_cast<BYTE*>(pixels_);
    const BYTE* last = row + std::size_t(map_.Column(y, from)) * pixelBytes_;
    const std::ptrdiff_t back = -static_cast<std::ptrdiff_t>(pixelBytes_);
    WithPixelBytes(pixelBytes_, [=](auto size) {
      CopyPixels<decltype(size)::value>(last, back, out, static_cast<std::ptrdiff_t>(decltype(size)::value), count);
    });
    if (first_->premultiplied) PremultiplyRow(first_->layout, out, out, count);
    return pixels_;
  }

 private:
  Sample LightOrDark(const BYTE* row, long long column) const {
    return BitAt(row, column) != first_->lowIsLight ? 255 : 0;
  }

  // For a quarter turn, the turned rows are columns of the input: the
  // pixels that a few dozen to 256 rows of the band need are turned into a
  // tile at once, reading along the input's rows.
  const Sample* TiledPixels(long long y, long long from) {
    if (y < tileRow_ || y >= tileRow_ + tileRows_) MakeTile(y);
    return tile_ + (std::size_t(y - tileRow_) * tileWidth_ + std::size_t(from - tileFrom_)) * channels_;
  }

  void MakeTile(long long firstRow) {
    tileRow_ = firstRow;
    tileRows_ = std::min<long long>(tileCapacity_, first_->height - firstRow);
    long long from = first_->width, to = 0;
    for (long long y = firstRow; y < firstRow + tileRows_; ++y) {
      from = std::min(from, std::max(0LL, Start(y) - 1));
      to = std::max(to, std::min(first_->width, Start(y) + count_));
    }
    tileFrom_ = from;
    if (from >= to) return;
    assert(to - from <= tileWidth_);
    const long long rowPixels = static_cast<long long>(tileWidth_) * channels_;
    for (long long x = from; x < to; ++x) {
      const BYTE* row = RowAt(bits_, pitch_, map_.Row(firstRow, x));
      Sample* out = tile_ + (x - from) * channels_;
      if (first_->oneBit) {
        // The tile's column is a run of bits of this row, read backwards
        // for a turn by one quarter.
        BYTE line[kMaxTileRows];
        const bool backwards = map_.turns == 1;
        const long long column = backwards ? map_.Column(firstRow + tileRows_ - 1, x) : map_.Column(firstRow, x);
        ExpandBits(row, column, column + tileRows_, first_->lowIsLight, line);
        for (long long k = 0; k < tileRows_; ++k) out[k * rowPixels] = line[backwards ? tileRows_ - 1 - k : k];
        continue;
      }
      const std::ptrdiff_t step = (map_.turns == 1 ? -1 : 1) * static_cast<std::ptrdiff_t>(pixelBytes_);
      const BYTE* pixel = row + std::size_t(map_.Column(firstRow, x)) * pixelBytes_;
      const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(rowPixels * sizeof(Sample));
      const long long rows = tileRows_;
      WithPixelBytes(pixelBytes_, [=](auto size) {
        CopyPixels<decltype(size)::value>(pixel, step, reinterpret_cast<BYTE*>(out), stride, rows);
      });
    }
    PrefetchNextTile(from, to);
    if (!first_->premultiplied) return;
    for (long long k = 0; k < tileRows_; ++k) {
      BYTE* row = reinterpret_cast<BYTE*>(tile_ + k * rowPixels);
      PremultiplyRow(first_->layout, row, row, to - from);
    }
  }

  // The input's lines that the band's next tile will read: the same
  // source rows, widened by the offsets' drift, at the next rows' columns.
  void PrefetchNextTile(long long from, long long to) const {
    const long long next = tileRow_ + tileCapacity_;
    if (first_->oneBit || next >= first_->height) return;
    const long long rows = std::min<long long>(tileCapacity_, first_->height - next);
    const long long firstColumn = std::min(map_.Column(next, 0), map_.Column(next + rows - 1, 0));
    const long long bytes = rows * static_cast<long long>(pixelBytes_);
    for (long long x = std::max(0LL, from - tileCapacity_); x < std::min(first_->width, to + tileCapacity_); ++x) {
      Prefetch(RowAt(bits_, pitch_, map_.Row(next, x)) + firstColumn * static_cast<long long>(pixelBytes_), bytes);
    }
  }

  const FirstShear* first_ = nullptr;
  const BYTE* bits_ = nullptr;  // the input as stored
  unsigned pitch_ = 0;
  TurnMap map_{0, 0, 0};
  int firstColumn_ = 0, count_ = 0;
  unsigned channels_ = 1;
  std::size_t pixelBytes_ = 1;
  int tileCapacity_ = 0;  // rows a tile holds
  int tileWidth_ = 0;     // pixels a tile row holds: the band, two more, and the drift of its offsets
  std::unique_ptr<Sample[]> memory_;
  Sample* pixels_ = nullptr;  // count + 1 source pixels
  Sample* tile_ = nullptr;    // tileCapacity_ rows of tileWidth_ pixels
  long long tileRow_ = 0, tileRows_ = 0, tileFrom_ = 0;
};

}  // namespace zem

#endif
