// The first pass, made a band at a time as the second pass reads it.
//
// Pixel X of the first shear's row y is p(X - o) blended with p(X - o - 1),
// o being the row's offset, p the turned input's row y, and the background
// standing in for p(-1) and p(W); pixels further out are background (the
// rule of ShearRowFrom). A band of the column pass needs columns b .. b + n
// - 1 of that row, which take source pixels b - o - 1 .. b + n - o - 1 only,
// so each band makes its own n pixels of each row from the input directly
// and no image of the first pass is ever made.
#include "column_band.h"
#include "rotate_internal.h"

#include "parallel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace zem {
namespace {

// Copies `count` pixels of Bytes bytes, `from` and `to` stepping by the
// given bytes from one to the next.
template <unsigned Bytes>
void CopyPixels(const BYTE* from, std::ptrdiff_t fromStep, BYTE* to, std::ptrdiff_t toStep, long long count) {
  for (long long i = 0; i < count; ++i) std::memcpy(to + i * toStep, from + i * fromStep, Bytes);
}

// Pixels from .. to - 1 of a 1-bit row as 255 for light and 0 for dark,
// eight at a time where they fill a byte of the row.
void ExpandBits(const BYTE* row, long long from, long long to, bool lowIsLight, BYTE* out) {
  const std::uint64_t flip = lowIsLight ? ~0ull : 0;
  long long x = from;
  for (; x < to && (x & 7); ++x) out[x - from] = BitAt(row, x) != lowIsLight ? 255 : 0;
  for (; x + 8 <= to; x += 8) {
    const std::uint64_t eight = kExpand.bytes[row[x >> 3]] ^ flip;
    std::memcpy(out + (x - from), &eight, 8);
  }
  for (; x < to; ++x) out[x - from] = BitAt(row, x) != lowIsLight ? 255 : 0;
}

// The input as stored, and where the turned picture's pixels lie in it.
struct Turned {
  const BYTE* bits;
  unsigned pitch;
  TurnMap map;

  long long Row(long long y, long long x) const { return map.Row(y, x); }
  long long Column(long long y, long long x) const { return map.Column(y, x); }
};

Turned TurnedOf(const FirstShear& first) {
  return {FreeImage_GetBits(first.image), FreeImage_GetPitch(first.image),
          TurnMap{FreeImage_GetWidth(first.image), FreeImage_GetHeight(first.image), first.turns}};
}

// The band's columns of the first shear's rows, the last two kept.
template <class Math>
class FirstShearRows {
 public:
  using Sample = typename Math::Type;

  // Columns firstColumn .. firstColumn + count - 1 of `first`; false when
  // the memory cannot be had.
  bool Start(const FirstShear& first, int firstColumn, int count) {
    first_ = &first;
    turned_ = TurnedOf(first);
    firstColumn_ = firstColumn;
    count_ = count;
    channels_ = first.layout.channels;
    pixelBytes_ = first.layout.PixelBytes();
    tileCapacity_ = TileRowsFor(unsigned(pixelBytes_));
    tileWidth_ = count + 2 + tileCapacity_;
    const std::size_t row = std::size_t(count) * channels_;
    const std::size_t tile = first.turns % 2 == 1 ? std::size_t(tileCapacity_) * tileWidth_ * channels_ : 0;
    memory_.reset(new (std::nothrow) Sample[3 * row + (count + 1) * channels_ + tile]);
    if (!memory_) return false;
    rows_[0] = memory_.get();
    rows_[1] = rows_[0] + row;
    backgroundRow_ = rows_[1] + row;
    pixels_ = backgroundRow_ + row;
    tile_ = pixels_ + (count + 1) * channels_;
    if (first.bits) {
      background_[0] = static_cast<Sample>(first.background.byte);
    } else {
      first.background.PixelFor<Math>(channels_, background_);
    }
    for (int i = 0; i < count; ++i) std::copy_n(background_, channels_, backgroundRow_ + std::size_t(i) * channels_);
    return true;
  }

  const Sample* Row(long long y) {
    Sample* row = rows_[y & 1];
    if (made_[y & 1] != y) {
      Make(y, row);
      made_[y & 1] = y;
    }
    return row;
  }

 private:
  void Fill(Sample* row, long long from, long long to) const {
    if (from < to) std::copy(backgroundRow_ + from * channels_, backgroundRow_ + to * channels_, row + from * channels_);
  }

  // The source pixel that the band's first column of row y comes from,
  // b - o (it may lie outside the row).
  long long Start(long long y) const { return firstColumn_ - static_cast<long long>(first_->rowShifts[y].offset); }

  // Pixel i of the band is first-shear pixel b + i, from source pixel
  // sx = b + i - o: background for sx < 0 or sx > W, blended with the
  // background for sx = 0 and sx = W, and inside with its neighbour.
  void Make(long long y, Sample* row) {
    const typename Math::Weight weight = Math::WeightOf(first_->rowShifts[y].weight);
    const long long width = first_->width, start = Start(y);
    const long long runFrom = std::clamp(-start, 0LL, static_cast<long long>(count_));
    const long long runTo = std::clamp(width + 1 - start, 0LL, static_cast<long long>(count_));
    Fill(row, 0, runFrom);
    Fill(row, std::max(runFrom, runTo), count_);
    if (runFrom >= runTo) return;
    const long long from = std::max(0LL, start + runFrom - 1), to = std::min(width, start + runTo);
    const Sample* pixels = SourcePixels(y, from, to);
    auto in = [&](long long sx, unsigned k) { return pixels[std::size_t(sx - from) * channels_ + k]; };
    long long i = runFrom;
    if (start + i == 0) {  // source pixel 0, after the background
      for (unsigned k = 0; k < channels_; ++k) row[k + i * channels_] = Math::Blend(in(0, k), background_[k], weight);
      ++i;
    }
    const long long inside = std::min(runTo, width - start);  // the first i whose sx is W
    if (i < inside) {
      const long long samples = (inside - i) * channels_;
      Sample* out = row + i * channels_;
      const Sample* at = pixels + std::size_t(start + i - from) * channels_;
      const Sample* before = at - channels_;
      for (long long j = 0; j < samples; ++j) out[j] = Math::Blend(at[j], before[j], weight);
      i = inside;
    }
    if (i < runTo) {  // the background after source pixel W - 1
      for (unsigned k = 0; k < channels_; ++k) {
        row[k + i * channels_] = Math::Blend(background_[k], in(width - 1, k), weight);
      }
    }
  }

  // Pixels from .. to - 1 of the turned input's row y, as the first shear
  // reads them: a 1-bit input's pixels as 255 for light and 0 for dark, and
  // colours premultiplied when the picture is sheared so.
  const Sample* SourcePixels(long long y, long long from, long long to) {
    if (first_->turns % 2 == 1) return TiledPixels(y, from);
    const long long count = to - from;
    const BYTE* row = RowAt(turned_.bits, turned_.pitch, turned_.Row(y, 0));
    if (first_->bits && first_->turns == 0) {
      ExpandBits(row, from, to, first_->lowIsLight, reinterpret_cast<BYTE*>(pixels_));
      return pixels_;
    }
    if (first_->bits) {
      for (long long x = from; x < to; ++x) pixels_[x - from] = LightOrDark(row, turned_.Column(y, x));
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
    const BYTE* last = row + std::size_t(turned_.Column(y, from)) * pixelBytes_;
    const std::ptrdiff_t back = -static_cast<std::ptrdiff_t>(pixelBytes_);
    WithPixelBytes(pixelBytes_, [=](auto size) {
      CopyPixels<decltype(size)::value>(last, back, out, static_cast<std::ptrdiff_t>(decltype(size)::value), count);
    });
    if (first_->premultiplied) PremultiplyRow(first_->layout, out, out, count);
    return pixels_;
  }

  Sample LightOrDark(const BYTE* row, long long column) const {
    return BitAt(row, column) != first_->lowIsLight ? 255 : 0;
  }

  // For a quarter turn, the turned rows are columns of the input: the
  // pixels that a few dozen to 256 rows of the band need are turned into a tile
  // at once, reading along the input's rows.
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
      const BYTE* row = RowAt(turned_.bits, turned_.pitch, turned_.Row(firstRow, x));
      Sample* out = tile_ + (x - from) * channels_;
      if (first_->bits) {
        // The tile's column is a run of bits of this row, read backwards
        // for a clockwise turn.
        BYTE line[kMaxTileRows];
        const bool backwards = turned_.map.turns == 1;
        const long long column = backwards ? turned_.Column(firstRow + tileRows_ - 1, x) : turned_.Column(firstRow, x);
        ExpandBits(row, column, column + tileRows_, first_->lowIsLight, line);
        for (long long k = 0; k < tileRows_; ++k) out[k * rowPixels] = line[backwards ? tileRows_ - 1 - k : k];
        continue;
      }
      const std::ptrdiff_t step = (turned_.map.turns == 1 ? -1 : 1) * static_cast<std::ptrdiff_t>(pixelBytes_);
      const BYTE* pixel = row + std::size_t(turned_.Column(firstRow, x)) * pixelBytes_;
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
    if (first_->bits || next >= first_->height) return;
    const long long rows = std::min<long long>(tileCapacity_, first_->height - next);
    const long long firstColumn = std::min(turned_.Column(next, 0), turned_.Column(next + rows - 1, 0));
    const long long bytes = rows * static_cast<long long>(pixelBytes_);
    for (long long x = std::max(0LL, from - tileCapacity_); x < std::min(first_->width, to + tileCapacity_); ++x) {
      const BYTE* start = RowAt(turned_.bits, turned_.pitch, turned_.Row(next, x)) + firstColumn * static_cast<long long>(pixelBytes_);
      for (long long j = 0; j < bytes; j += 64) __builtin_prefetch(start + j);
      __builtin_prefetch(start + bytes - 1);
    }
  }

  const FirstShear* first_ = nullptr;
  Turned turned_{};
  int firstColumn_ = 0, count_ = 0;
  unsigned channels_ = 1;
  std::size_t pixelBytes_ = 1;
  int tileCapacity_ = 0;  // rows a tile holds
  int tileWidth_ = 0;  // pixels a tile row holds: the band, two more, and the drift of its offsets
  std::unique_ptr<Sample[]> memory_;
  Sample* rows_[2] = {nullptr, nullptr};
  long long made_[2] = {-1, -1};
  Sample* backgroundRow_ = nullptr;
  Sample* pixels_ = nullptr;  // count + 1 source pixels
  Sample* tile_ = nullptr;    // tileCapacity_ rows of tileWidth_ pixels
  long long tileRow_ = 0, tileRows_ = 0, tileFrom_ = 0;
  Sample background_[4] = {};
};

// Asks for the source rows a band reads in the step after this one, for an
// input read along its own rows.
void PrefetchStep(const FirstShear& first, long long firstColumn, long long columns, long long fromRow) {
  if (first.turns != 0 || first.bits) return;
  const BYTE* bits = FreeImage_GetBits(first.image);
  const unsigned pitch = FreeImage_GetPitch(first.image);
  const long long pixelBytes = first.layout.PixelBytes();
  for (long long y = fromRow; y < std::min(first.height, fromRow + kBandStepRows); ++y) {
    const long long offset = first.rowShifts[y].offset;
    const long long from = std::max(0LL, firstColumn - offset - 1) * pixelBytes;
    const long long to = std::min(first.width, firstColumn + columns - offset) * pixelBytes;
    const BYTE* row = RowAt(bits, pitch, y);
    for (long long j = from; j < to; j += 64) __builtin_prefetch(row + j);
    if (from < to) __builtin_prefetch(row + to - 1);
  }
}

// One band of `count` columns from `column`, kBandStepRows source rows at
// a time.
template <class Math>
bool ShearOneBand(const FirstShear& first, BYTE* out, FIBITMAP* destination, long long column, int count,
                  const Shift* columnShifts) {
  using Rows = FirstShearRows<Math>;
  std::unique_ptr<Rows> rows(new (std::nothrow) Rows);
  std::unique_ptr<band::BandShear<Math, Rows>> shear(new (std::nothrow) band::BandShear<Math, Rows>);
  if (!rows || !shear) return false;
  const band::Band band{first.height,
                        out,
                        FreeImage_GetPitch(destination),
                        FreeImage_GetHeight(destination),
                        count,
                        columnShifts + column};
  if (!rows->Start(first, static_cast<int>(column), count) ||
      !shear->Start(band, first.layout.channels, first.background, rows.get())) {
    return false;
  }
  for (long long sourceRow = kBandStepRows - 1; !shear->Done(); sourceRow += kBandStepRows) {
    PrefetchStep(first, column, count, sourceRow + kBandStepRows + 1);
    shear->Through(sourceRow + shear->Lowest());  // the rows that need source rows up to sourceRow
  }
  return true;
}

}  // namespace

bool ShearFirstShearColumns(const FirstShear& first, FIBITMAP* destination, long long from, long long to,
                            const Shift* columnShifts, int bandWidth, int threads) {
  bool done = true;
  WithSampleMath(first.layout, [&](auto math) {
    const long long bands = (to - from + bandWidth - 1) / bandWidth;
    done = ForEachPiece(bands, threads, [&](long long band) {
      const long long column = from + band * bandWidth;
      const int count = static_cast<int>(std::min<long long>(bandWidth, to - column));
      BYTE* out = FreeImage_GetBits(destination) + std::size_t(column - from) * first.layout.PixelBytes();
      return ShearOneBand<decltype(math)>(first, out, destination, column, count, columnShifts);
    });
  });
  return done;
}

}  // namespace zem
