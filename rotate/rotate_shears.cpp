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

namespace zem {
namespace {

const double kRadiansPerDegree = 0.017453292519943295;
const int kMaxSide = INT_MAX / 64;  // leaves row byte counts room in 32 bits

// How a shift d in pixels becomes a whole-pixel offset and a weight in
// 256ths, for a picture that may be blended (or, for colour-palette
// indices, only moved by whole pixels).
struct ShiftRule {
  bool wholePixels;
};

struct Shift {
  int offset;
  int weight;
};

Shift SplitShift(double d, ShiftRule rule) {
  if (rule.wholePixels) return {static_cast<int>(std::floor(d + 0.5)), 1};
  const int offset = static_cast<int>(std::floor(d));
  const int weight = static_cast<int>((d - offset) * 255.0 + 1.0);
  // d - offset rounds to exactly 1.0 only for a tiny negative d: that row
  // is really not moved at all.
  if (weight == 256) return {offset + 1, 1};
  return {offset, weight};
}

// The palette index nearest to white: the largest red + green + blue, ties
// going to the highest index. 255 for bytes that are not palette indices.
int BackgroundOf(FIBITMAP* image) {
  const RGBQUAD* palette = FreeImage_GetPalette(image);
  if (FreeImage_GetBPP(image) != 8 || !palette) return 255;
  int best = 0;
  int bestSum = -1;
  for (int i = 0; i < 256; ++i) {
    const int sum = palette[i].rgbRed + palette[i].rgbGreen + palette[i].rgbBlue;
    if (sum >= bestSum) { best = i; bestSum = sum; }
  }
  return best;
}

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

struct Geometry {
  double s;  // sine of the angle
  double t;  // tangent of half the angle
  double c;  // cosine of the angle
  long long width, height;  // W x H of the input
};

// Pass 1: every row moves right by t x (row + 0.5), or the mirror of that
// for a negative t, into W1 = W + round(|t| H) columns.
FIBITMAP* ShearRowsFirst(FIBITMAP* image, const Geometry& g, unsigned workBpp,
                         ShiftRule rule, int background) {
  const long long w1 = g.width + static_cast<long long>(std::fabs(g.t) * g.height + 0.5);
  FIBITMAP* first = AllocateCanvas(w1, g.height, workBpp);
  if (!first) return nullptr;
  for (long long u = 0; u < g.height; ++u) {
    const double ud = static_cast<double>(u);
    const double d = g.t < 0 ? (ud - g.height + 0.5) * g.t : (ud + 0.5) * g.t;
    const Shift shift = SplitShift(d, rule);
    ShearRow(image, first, static_cast<int>(u), shift.offset, shift.weight, background, 0);
  }
  return first;
}

// Pass 2: column u moves up by (W - 1 - u) x s (for s > 0) into
// H2 = round(cos H + W |s|) + 1 rows. With `brightness` the bytes are the
// grey levels of a 1-bit picture, and the palette says so.
FIBITMAP* ShearColumns(FIBITMAP* first, const Geometry& g, ShiftRule rule, int background,
                       bool brightness) {
  const long long w1 = FreeImage_GetWidth(first);
  const long long n = static_cast<long long>(g.c * g.height + g.width * std::fabs(g.s) + 0.5);
  FIBITMAP* second = AllocateCanvas(w1, n + 1, FreeImage_GetBPP(first));
  if (!second) return nullptr;
  if (brightness) WriteGreyRamp(second);  // the last pass reads it as brightness
  double d = g.s > 0 ? (g.width - 1) * g.s : -((g.width - w1) * g.s);
  for (long long u = 0; u < w1; ++u) {
    const Shift shift = SplitShift(d, rule);
    ShearColumn(first, second, static_cast<int>(u), shift.offset, shift.weight, background);
    d = d - g.s;
  }
  return second;
}

// Pass 3: row u moves right by t x u, less (W - 1) t s, into
// W3 = round(|s| H + W cos) + 1 columns, thresholded to 1 bit for a 1-bit
// input.
FIBITMAP* ShearRowsLast(FIBITMAP* image, FIBITMAP* second, const Geometry& g,
                        ShiftRule rule, int background) {
  const bool toBits = FreeImage_GetBPP(image) == 1;
  const long long w3 = static_cast<long long>(std::fabs(g.s) * g.height + g.width * g.c + 0.5) + 1;
  const long long h2 = FreeImage_GetHeight(second);
  FIBITMAP* result = AllocateCanvas(w3, h2, FreeImage_GetBPP(image));
  if (!result) return nullptr;
  // The palette tells the last pass which bit means light.
  if (toBits) std::copy_n(FreeImage_GetPalette(image), 2, FreeImage_GetPalette(result));
  double d = g.s < 0 ? ((1 - h2) - (g.width - 1) * g.s) * g.t : -(((g.width - 1) * g.t) * g.s);
  for (long long u = 0; u < h2; ++u) {
    const Shift shift = SplitShift(d, rule);
    ShearRow(second, result, static_cast<int>(u), shift.offset, shift.weight, background,
             toBits ? 1 : 0);
    d = d + g.t;
  }
  return result;
}

}  // namespace

FIBITMAP* RotateByShears(FIBITMAP* image, double angle) {
  const unsigned bpp = FreeImage_GetBPP(image);
  const double rad = angle * kRadiansPerDegree;
  const Geometry g{std::sin(rad), std::tan(rad * 0.5), std::cos(rad),
                   FreeImage_GetWidth(image), FreeImage_GetHeight(image)};
  const unsigned workBpp = bpp == 1 ? 8 : bpp;
  const ShiftRule rule{bpp == 8 && FreeImage_GetColorType(image) == FIC_PALETTE};
  const int background = BackgroundOf(image);

  FIBITMAP* first = ShearRowsFirst(image, g, workBpp, rule, background);
  if (!first) return nullptr;
  FIBITMAP* second = ShearColumns(first, g, rule, background, bpp == 1);
  FreeImage_Unload(first);
  if (!second) return nullptr;
  FIBITMAP* result = ShearRowsLast(image, second, g, rule, background);
  FreeImage_Unload(second);
  return result;
}

}  // namespace zem
