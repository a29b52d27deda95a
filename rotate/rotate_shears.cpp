// Three-shear rotation (Paeth): a row shear by tan(a/2), a column shear by
// -sin(a) and a second row shear by tan(a/2) compose a turn by a, clockwise
// as displayed for a positive a. A 1-bit picture is sheared as 8-bit
// brightness and thresholded back to 1 bit by the last pass.
//
// The per-row and per-column shifts follow one fixed order of double
// operations, carried from one column or row to the next by repeated
// addition, so the same input always gives the same bytes.
#include "rotate_internal.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace zem {
namespace {

const double kRadiansPerDegree = 0.017453292519943295;
const int kMaxSide = INT_MAX / 64;  // leaves row byte counts room in 32 bits
// Columns sheared together in pass 2: bands of 128 to 256 bytes across
// were the fastest on 6000 x 4000 pictures of each depth.
int ColumnBandFor(unsigned bpp) { return bpp == 8 ? 128 : 64; }

void WriteGreyRamp(FIBITMAP* image) {
  RGBQUAD* palette = FreeImage_GetPalette(image);
  for (int i = 0; i < 256; ++i) {
    palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
  }
}

// A new image, or nullptr when the library cannot make it or a side would
// not leave row sizes room in an int.
FIBITMAP* AllocateCanvas(long long width, long long height, unsigned bpp) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return nullptr;
  return FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), bpp, 0, 0, 0);
}

// What every pass needs: the angle's sine, half-angle tangent and cosine,
// the input's size, and how shifts and fills are made for this picture.
struct Shears {
  double s, t, c;
  long long width, height;  // W x H of the input, as turned
  unsigned bpp;             // the input's depth
  int turns;                // quarter turns the first pass takes its rows through
  bool lowIsLight;          // the input's low bit or bytes are light
  bool wholePixels;         // palette indices that must not be blended
  bool premultiplied;       // 32 bits with varying alpha: sheared alpha-weighted
  int background;
  Bilevel bits;             // how a 1-bit input's result is thresholded and filled
  RGBQUAD bitPalette[2];    // a 1-bit input's two entries
};

Shift ShiftFor(const Shears& g, double d) { return SplitShift(d, g.wholePixels); }

// Pass 1: every row moves right by t x (row + 0.5), or the mirror of that
// for a negative t, into W1 = W + round(|t| H) columns. The rows are the
// input's own, or those of the input turned by g.turns quarter turns, made
// a strip at a time.
FIBITMAP* ShearRowsFirst(FIBITMAP* image, const Shears& g, unsigned workBpp) {
  const long long w1 = g.width + static_cast<long long>(std::fabs(g.t) * g.height + 0.5);
  FIBITMAP* first = AllocateCanvas(w1, g.height, workBpp);
  if (!first) return nullptr;
  const std::size_t line = std::size_t((g.width * g.bpp + 7) / 8);
  // A strip is never larger than the turned picture would be.
  const long long stripRows = g.turns == 0 ? g.height : std::min<long long>(g.height, g.bpp == 1 ? 512 : 64);
  // Turned rows are made in a strip; premultiplied rows of the input's own
  // in one row of scratch.
  std::unique_ptr<BYTE[]> strip, scratch;
  if (g.turns != 0) strip.reset(new (std::nothrow) BYTE[line * std::size_t(stripRows)]());
  if (g.turns == 0 && g.premultiplied) scratch.reset(new (std::nothrow) BYTE[line]);
  if (g.turns != 0 ? !strip : g.premultiplied && !scratch) {
    FreeImage_Unload(first);
    return nullptr;
  }
  for (long long u0 = 0; u0 < g.height; u0 += stripRows) {
    const long long count = std::min(stripRows, g.height - u0);
    if (strip) TurnedRows(image, g.turns, static_cast<int>(u0), static_cast<int>(count), strip.get(), unsigned(line));
    for (long long u = u0; u < u0 + count; ++u) {
      const double row = static_cast<double>(u);
      const Shift shift = ShiftFor(g, g.t < 0 ? (row - g.height + 0.5) * g.t : (row + 0.5) * g.t);
      const BYTE* pixels = strip ? strip.get() + std::size_t(u - u0) * line
                                 : RowAt(FreeImage_GetBits(image), FreeImage_GetPitch(image), u);
      if (g.premultiplied) {
        BYTE* premultiplied = strip ? strip.get() + std::size_t(u - u0) * line : scratch.get();
        PremultiplyRow(pixels, premultiplied, g.width);
        pixels = premultiplied;
      }
      ShearRowFrom({pixels, static_cast<int>(g.width), g.bpp, g.lowIsLight}, first, static_cast<int>(u),
                   shift.offset, shift.weight, g.background, nullptr);
    }
  }
  return first;
}

// W3 = round(|s| H + W cos) + 1, the width of the result.
long long ResultWidth(const Shears& g) {
  return static_cast<long long>(std::fabs(g.s) * g.height + g.width * g.c + 0.5) + 1;
}

// Pass 3 can write the result into the rows of the second intermediate when
// it keeps the depth and is no narrower than W1 columns: that image is then
// made W3 wide, and one image fewer is allocated (and cleared).
bool LastPassInPlace(const Shears& g, long long w1) { return g.bpp != 1 && ResultWidth(g) >= w1; }

// Pass 2: column u moves up by (W - 1 - u) x s (for s > 0) into
// H2 = round(cos H + W |s|) + 1 rows. With `brightness` the bytes are the
// grey levels of a 1-bit picture, and the palette is made to say so. The
// image is W1 wide, or W3 for a last pass in place; only its first W1
// columns are written.
FIBITMAP* ShearColumns(FIBITMAP* first, const Shears& g, bool brightness) {
  const long long w1 = FreeImage_GetWidth(first);
  const long long n = static_cast<long long>(g.c * g.height + g.width * std::fabs(g.s) + 0.5);
  const long long width = LastPassInPlace(g, w1) ? ResultWidth(g) : w1;
  FIBITMAP* second = AllocateCanvas(width, n + 1, FreeImage_GetBPP(first));
  if (!second) return nullptr;
  if (brightness) WriteGreyRamp(second);
  // The shifts are carried from column to column by repeated subtraction;
  // the columns are then sheared a band at a time.
  double d = g.s > 0 ? (g.width - 1) * g.s : -((g.width - w1) * g.s);
  Shift band[128];
  const int bandWidth = ColumnBandFor(FreeImage_GetBPP(first));
  for (long long u0 = 0; u0 < w1; u0 += bandWidth) {
    const int count = static_cast<int>(std::min<long long>(bandWidth, w1 - u0));
    for (int i = 0; i < count; ++i) {
      band[i] = ShiftFor(g, d);
      d = d - g.s;
    }
    ShearColumnBand(first, second, static_cast<int>(u0), count, band, g.background);
  }
  return second;
}

// Pass 3: row u moves right by t x u, less (W - 1) t s, into W3 columns,
// thresholded to 1 bit for a 1-bit input by its light bit. The rows of W1
// pixels come from `second`; the result is `second` itself when the pass
// runs in place.
FIBITMAP* ShearRowsLast(FIBITMAP* second, long long w1, const Shears& g) {
  const bool toBits = g.bpp == 1;
  const long long w3 = ResultWidth(g);
  const long long h2 = FreeImage_GetHeight(second);
  const bool inPlace = LastPassInPlace(g, w1);
  std::unique_ptr<BYTE[]> scratch;
  FIBITMAP* result = second;
  if (inPlace) {
    scratch.reset(new (std::nothrow) BYTE[std::size_t(w1) * (g.bpp / 8)]);
    if (!scratch) return nullptr;
  } else {
    result = AllocateCanvas(w3, h2, g.bpp);
    if (!result) return nullptr;
  }
  if (toBits) std::copy_n(g.bitPalette, 2, FreeImage_GetPalette(result));
  // Read once: the library reads it off the palette every time it is asked.
  const bool secondLowIsLight = LowIsLight(second);
  double d = g.s < 0 ? ((1 - h2) - (g.width - 1) * g.s) * g.t : -(((g.width - 1) * g.t) * g.s);
  for (long long u = 0; u < h2; ++u) {
    const Shift shift = ShiftFor(g, d);
    if (inPlace) {
      ShearRowInPlace(second, static_cast<int>(u), static_cast<int>(w1), shift.offset, shift.weight,
                      g.background, scratch.get());
    } else {
      const SourceRow row{RowAt(FreeImage_GetBits(second), FreeImage_GetPitch(second), u),
                          static_cast<int>(w1), FreeImage_GetBPP(second), secondLowIsLight};
      ShearRowFrom(row, result, static_cast<int>(u), shift.offset, shift.weight, g.background,
                   toBits ? &g.bits : nullptr);
    }
    if (g.premultiplied) UnpremultiplyRow(RowAt(FreeImage_GetBits(result), FreeImage_GetPitch(result), u), w3);
    d = d + g.t;
  }
  return result;
}

}  // namespace

Shift SplitShift(double d, bool wholePixels) {
  if (wholePixels) return {static_cast<int>(std::floor(d + 0.5)), 1};
  const int offset = static_cast<int>(std::floor(d));
  const int weight = static_cast<int>((d - offset) * 255.0 + 1.0);
  // d - offset rounds to exactly 1.0 only for a tiny negative d: that row
  // or column is really not moved at all.
  if (weight == 256) return {offset + 1, 1};
  return {offset, weight};
}

namespace {

Shears ShearsFor(FIBITMAP* image, double angle, int turns) {
  const unsigned bpp = FreeImage_GetBPP(image);
  const double rad = angle * kRadiansPerDegree;
  const bool sideways = turns % 2 == 1;
  const int lightBit = LightBitOf(image);
  const bool premultiplied = HasVaryingAlpha(image);
  Shears g{std::sin(rad), std::tan(rad * 0.5), std::cos(rad),
           FreeImage_GetWidth(image), FreeImage_GetHeight(image), bpp, turns, LowIsLight(image),
           MovesByWholePixels(image), premultiplied, premultiplied ? 0 : BackgroundOf(image),
           {lightBit, lightBit}, {}};
  if (sideways) std::swap(g.width, g.height);
  if (bpp == 1) std::copy_n(FreeImage_GetPalette(image), 2, g.bitPalette);
  return g;
}

}  // namespace

// The three passes. Each intermediate is released as soon as the next pass
// has read it.
FIBITMAP* RotateByShears(FIBITMAP* image, double angle, int turns) {
  const Shears g = ShearsFor(image, angle, turns);
  FIBITMAP* first = ShearRowsFirst(image, g, g.bpp == 1 ? 8 : g.bpp);
  if (!first) return nullptr;
  const long long w1 = FreeImage_GetWidth(first);
  FIBITMAP* second = ShearColumns(first, g, g.bpp == 1);
  FreeImage_Unload(first);
  if (!second) return nullptr;
  FIBITMAP* result = ShearRowsLast(second, w1, g);
  if (result != second) FreeImage_Unload(second);
  return result;
}

}  // namespace zem
