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

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace zem {
namespace {

bool BitAt(const BYTE* row, long long x) { return (row[x >> 3] & (0x80 >> (x & 7))) != 0; }

// Row y of the turned input, pixels from .. to - 1, into `pixels` as the
// first shear reads them: a 1-bit input's pixels as 255 for light and 0 for
// dark, and colours premultiplied when the picture is sheared so. Returns
// the first of them, which for an input read in place is in the input.
template <class Sample>
const Sample* TurnedPixels(const FirstShear& first, long long y, long long from, long long to, Sample* pixels) {
  FIBITMAP* image = first.image;
  const BYTE* bits = FreeImage_GetBits(image);
  const unsigned pitch = FreeImage_GetPitch(image);
  const long long storedWidth = FreeImage_GetWidth(image), storedHeight = FreeImage_GetHeight(image);
  const std::size_t pixelBytes = first.layout.PixelBytes();
  const long long count = to - from;
  // Pixel x of the turned row y is column `column(x)` of stored row `row(x)`.
  long long row0 = y, rowStep = 0, column0 = 0, columnStep = 1;
  switch (first.turns) {
    case 1: row0 = 0; rowStep = 1; column0 = storedWidth - 1 - y; columnStep = 0; break;
    case 2: row0 = storedHeight - 1 - y; column0 = storedWidth - 1; columnStep = -1; break;
    case 3: row0 = storedHeight - 1; rowStep = -1; column0 = y; columnStep = 0; break;
    default: break;
  }
  if (first.bits) {
    BYTE* bytes = reinterpret_cast<BYTE*>(pixels);
    for (long long x = from; x < to; ++x) {
      const bool set = BitAt(RowAt(bits, pitch, row0 + rowStep * x), column0 + columnStep * x);
      bytes[x - from] = set != first.lowIsLight ? 255 : 0;
    }
    return pixels;
  }
  const BYTE* in = RowAt(bits, pitch, row0) + std::size_t(column0) * pixelBytes;
  if (first.turns == 0) {
    const BYTE* start = in + std::size_t(from) * pixelBytes;
    if (!first.premultiplied) return reinterpret_cast<const Sample*>(start);
    PremultiplyRow(first.layout, start, reinterpret_cast<BYTE*>(pixels), count);
    return pixels;
  }
  BYTE* out = reinterpret_cast<BYTE*>(pixels);
  const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(rowStep) * static_cast<std::ptrdiff_t>(pitch) +
                              static_cast<std::ptrdiff_t>(columnStep * static_cast<long long>(pixelBytes));
  const BYTE* pixel = in + step * static_cast<std::ptrdiff_t>(from);
  for (long long i = 0; i < count; ++i, pixel += step) std::memcpy(out + std::size_t(i) * pixelBytes, pixel, pixelBytes);
  if (first.premultiplied) PremultiplyRow(first.layout, out, out, count);
  return pixels;
}

// The band's columns of the first shear's rows, the last two kept.
template <class Math>
class FirstShearRows {
 public:
  using Sample = typename Math::Type;

  // `memory` holds 3 count + 1 pixels.
  FirstShearRows(const FirstShear& first, int firstColumn, int count, Sample* memory)
      : first_(first), firstColumn_(firstColumn), count_(count), channels_(first.layout.channels),
        rows_{memory, memory + std::size_t(count) * channels_}, made_{-1, -1},
        pixels_(memory + 2 * std::size_t(count) * channels_) {
    if (first.bits) {
      background_[0] = static_cast<Sample>(first.background.byte);
    } else {
      first.background.PixelFor<Math>(channels_, background_);
    }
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
    for (long long i = from; i < to; ++i) std::copy_n(background_, channels_, row + i * channels_);
  }

  // Pixel i of the band is first-shear pixel b + i, from source pixel
  // sx = b + i - o: background for sx < 0 or sx > W, blended with the
  // background for sx = 0 and sx = W, and inside with its neighbour.
  void Make(long long y, Sample* row) const {
    const Shift shift = first_.rowShifts[y];
    const typename Math::Weight weight = Math::WeightOf(shift.weight);
    const long long width = first_.width, start = firstColumn_ - static_cast<long long>(shift.offset);  // sx of i = 0
    const long long runFrom = std::clamp(-start, 0LL, static_cast<long long>(count_));
    const long long runTo = std::clamp(width + 1 - start, 0LL, static_cast<long long>(count_));
    Fill(row, 0, runFrom);
    Fill(row, runTo, count_);
    if (runFrom >= runTo) return;
    // Source pixels sx = max(0, start + runFrom - 1) .. min(W, start + runTo) - 1.
    const long long from = std::max(0LL, start + runFrom - 1), to = std::min(width, start + runTo);
    const Sample* pixels = TurnedPixels<Sample>(first_, y, from, to, pixels_);
    auto in = [&](long long sx, unsigned k) { return pixels[std::size_t(sx - from) * channels_ + k]; };
    long long i = runFrom;
    if (start + i == 0) {  // source pixel 0, after the background
      for (unsigned k = 0; k < channels_; ++k) row[k + i * channels_] = Math::Blend(in(0, k), background_[k], weight);
      ++i;
    }
    const long long inside = std::min(runTo, width - start);  // first i whose sx is W
    if (i < inside) {
      // Samples j of the band and j + lag of `pixels`, blended with the
      // sample one pixel before.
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

  const FirstShear& first_;
  int firstColumn_, count_;
  unsigned channels_;
  Sample* rows_[2];
  long long made_[2];
  Sample* pixels_;
  Sample background_[4];
};

}  // namespace

bool ShearFirstShearBand(const FirstShear& first, FIBITMAP* destination, int firstColumn, int count,
                         const Shift* shifts) {
  const SampleLayout& layout = first.layout;
  const std::size_t pixelBytes = layout.PixelBytes();
  const band::Band band{first.height,
                        FreeImage_GetBits(destination) + std::size_t(firstColumn) * pixelBytes,
                        FreeImage_GetPitch(destination),
                        FreeImage_GetHeight(destination),
                        count,
                        shifts};
  bool done = false;
  WithSampleMath(layout, [&](auto math) {
    using Math = decltype(math);
    using Sample = typename Math::Type;
    std::unique_ptr<Sample[]> memory(new (std::nothrow) Sample[(3 * std::size_t(count) + 1) * layout.channels]);
    if (!memory) return;
    FirstShearRows<Math> rows(first, firstColumn, count, memory.get());
    done = band::ShearBandOf<Math>(band, layout.channels, first.background, rows);
  });
  return done;
}

}  // namespace zem
