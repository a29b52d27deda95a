/*
 * Rotates a picture by shearing its rows, then its columns, then its rows again, each line moving
 * by whole pixels plus a share that spills into the next pixel. RotateByShears picks the
 * background and, for varying alpha, premultiplies before the shears and divides afterwards.
 * RotateByShearsOn sizes the pictures in between, works out the shift of each line and hands it to
 * ShearRow or ShearColumn. A 1-bit picture is widened to 8 bits by the first shear and cut back to
 * two levels by the last. The caller unloads the result.
 */
#include "reference_shears.h"

#include "rotate_internal.h"

#include <algorithm>
#include <cmath>

namespace reference {
namespace {

bool GetBit(const BYTE* row, int x) { return (row[x / 8] & (0x80 >> (x % 8))) != 0; }

void PutBit(BYTE* row, int x, bool on) {
  if (on) row[x / 8] |= BYTE(0x80 >> (x % 8)); else row[x / 8] &= BYTE(~(0x80 >> (x % 8)));
}

// `weight` is the part of 256 that each pixel passes on to the next. A weight of 1 is an exact
// move, since p * 1 / 256 is 0 for every byte.
struct Shift {
  int offset, weight;
};

// Rounding down keeps the spill in one direction for negative shifts too: 2.25 becomes offset 2,
// weight 64, and -0.25 becomes offset -1, weight 192.
Shift SplitShift(double d, bool wholePixels) {
  if (wholePixels) return {int(std::floor(d + 0.5)), 1};
  Shift shift{int(std::floor(d)), 0};
  shift.weight = int((d - shift.offset) * 255.0 + 1.0);
  // A shift a hair below zero, such as -1e-20, has a fraction that rounds to 1 and so a weight of
  // 256, which the shears would mask to 0, one pixel short. It becomes an exact move to the next
  // offset.
  if (shift.weight == 256) shift = {shift.offset + 1, 1};
  return shift;
}

}  // namespace

// Both shears treat the run alike: the background stands in for the pixel
// before the run and the one after it, every other pixel outside the run
// is background.
void ShearRow(FIBITMAP* source, FIBITMAP* destination, int row, int offset, int weight,
              int background, int toBilevel) {
  const unsigned bpp = FreeImage_GetBPP(source);
  if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) return;
  const int sourceWidth = FreeImage_GetWidth(source), width = FreeImage_GetWidth(destination);
  const BYTE* in = FreeImage_GetScanLine(source, row);
  BYTE* out = FreeImage_GetScanLine(destination, row);
  const unsigned w = weight & 0xFF;
  const unsigned fill = background & 0xFF;
  const bool lowIsLight = zem::LowIsLight(source);
  const bool bilevel = bpp != 1 && toBilevel;
  const bool lightBit = bilevel && zem::LightBitOf(destination) == 1;
  // A 1-bit row is handled as one sample a pixel, as its bytes divided by its width would not give
  // a usable size.
  const unsigned bytes = bpp == 1 || bilevel ? 1 : FreeImage_GetLine(source) / sourceWidth;
  auto put = [&](int X, unsigned k, unsigned value) {
    // The sample is first judged light or dark in the source's sense, then written as whichever
    // bit means that in the destination.
    if (bilevel) PutBit(out, X, ((value >= 128) != lowIsLight) == lightBit);
    else out[X * bytes + k] = BYTE(value);
  };

  unsigned carry[4];
  for (unsigned& c : carry) c = fill * w / 256;
  for (int x = 0; x < sourceWidth; ++x) {
    for (unsigned k = 0; k < bytes; ++k) {
      // Light becomes 255 and dark 0, whichever bit value is the light one.
      const unsigned p = bpp == 1 ? (GetBit(in, x) != lowIsLight ? 255 : 0) : in[x * bytes + k];
      const unsigned left = (p * w) / 256;
      const int X = x + offset;
      // Subtracting the spilled part loses nothing to rounding, as both parts add up to p. With
      // weight 64, p = 200 keeps 150 and takes 63 from a background of 255, giving 213.
      if (X >= 0 && X < width) put(X, k, p - left + carry[k]);
      // Carried on even when X is outside the destination, so the first visible pixel still gets
      // its neighbour's spill.
      carry[k] = left;
    }
  }
  for (int X = 0; X < width; ++X) {
    if (X >= offset && X < sourceWidth + offset) continue;
    for (unsigned k = 0; k < bytes; ++k) {
      // The pixel after the run takes the last spill: 255 - 63 + 50 = 242 for a fill of 255,
      // weight 64 and a carry of 50.
      if (X == sourceWidth + offset) put(X, k, fill - fill * w / 256 + carry[k]);
      else if (bilevel) PutBit(out, X, lightBit);
      else out[X * bytes + k] = BYTE(fill);
    }
  }
}

// The same arithmetic as ShearRow, down one column. There is no 1-bit case, since the first shear
// has already widened such pictures.
void ShearColumn(FIBITMAP* source, FIBITMAP* destination, int column, int offset, int weight,
                 int background) {
  const unsigned bpp = FreeImage_GetBPP(source);
  if (bpp != 8 && bpp != 24 && bpp != 32) return;
  const unsigned bytes = FreeImage_GetLine(source) / FreeImage_GetWidth(source);
  const int sourceHeight = FreeImage_GetHeight(source), height = FreeImage_GetHeight(destination);
  const unsigned w = weight & 0xFF;
  const unsigned fill = background & 0xFF;
  unsigned carry[4];
  for (unsigned& c : carry) c = fill * w / 256;
  for (int y = 0; y < sourceHeight; ++y) {
    const BYTE* in = FreeImage_GetScanLine(source, y) + column * bytes;
    for (unsigned k = 0; k < bytes; ++k) {
      const unsigned left = (in[k] * w) / 256;
      const int Y = y + offset;
      if (Y >= 0 && Y < height) FreeImage_GetScanLine(destination, Y)[column * bytes + k] = BYTE(in[k] - left + carry[k]);
      carry[k] = left;
    }
  }
  for (int Y = 0; Y < height; ++Y) {
    if (Y >= offset && Y < sourceHeight + offset) continue;
    for (unsigned k = 0; k < bytes; ++k) {
      const unsigned value = Y == sourceHeight + offset ? fill - fill * w / 256 + carry[k] : fill;
      FreeImage_GetScanLine(destination, Y)[column * bytes + k] = BYTE(value);
    }
  }
}

namespace {

// Colours times alpha, rounded: (c x a + 127) div 255.
FIBITMAP* Premultiplied(FIBITMAP* image) {
  // Works on a copy, so the caller's picture keeps its colours. Colour 200 at alpha 128 becomes
  // 100, and Unpremultiply makes that 199.
  FIBITMAP* copy = FreeImage_Clone(image);
  for (unsigned y = 0; y < FreeImage_GetHeight(copy); ++y) {
    BYTE* row = FreeImage_GetScanLine(copy, y);
    for (unsigned x = 0; x < FreeImage_GetWidth(copy); ++x) {
      BYTE* pixel = row + 4 * x;
      for (int k : {FI_RGBA_BLUE, FI_RGBA_GREEN, FI_RGBA_RED}) pixel[k] = BYTE((pixel[k] * pixel[FI_RGBA_ALPHA] + 127) / 255);
    }
  }
  return copy;
}

// Colours divided by alpha again: min(255, (c x 255 + a div 2) div a),
// and transparent white where alpha is 0.
void Unpremultiply(FIBITMAP* image) {
  for (unsigned y = 0; y < FreeImage_GetHeight(image); ++y) {
    BYTE* row = FreeImage_GetScanLine(image, y);
    for (unsigned x = 0; x < FreeImage_GetWidth(image); ++x) {
      BYTE* pixel = row + 4 * x;
      const unsigned a = pixel[FI_RGBA_ALPHA];
      for (int k : {FI_RGBA_BLUE, FI_RGBA_GREEN, FI_RGBA_RED}) {
        // The cap keeps the quotient in a byte: colour 101 over alpha 100 would give 258.
        pixel[k] = a == 0 ? 255 : BYTE(std::min(255u, (pixel[k] * 255 + a / 2) / a));
      }
    }
  }
}

}  // namespace

FIBITMAP* RotateByShears(FIBITMAP* image, double angle) {
  if (zem::HasVaryingAlpha(image)) {
    FIBITMAP* premultiplied = Premultiplied(image);
    // On 0 the background adds neither colour nor alpha, so edges fade out without a tint.
    FIBITMAP* result = RotateByShearsOn(premultiplied, angle, 0);
    FreeImage_Unload(premultiplied);
    Unpremultiply(result);
    return result;
  }
  return RotateByShearsOn(image, angle, zem::BackgroundOf(image));
}

FIBITMAP* RotateByShearsOn(FIBITMAP* image, double angle, int background) {
  const unsigned bpp = FreeImage_GetBPP(image);
  const int W = FreeImage_GetWidth(image), H = FreeImage_GetHeight(image);
  // Degrees to radians. The sizes below need a positive cosine; 330 degrees serves as -30, because
  // the tangent of 165 degrees is that of -15.
  const double rad = angle * 0.017453292519943295;
  const double s = std::sin(rad), t = std::tan(rad * 0.5), c = std::cos(rad);
  const bool wholePixels = zem::MovesByWholePixels(image);
  const unsigned work = bpp == 1 ? 8 : bpp;

  // For 100 x 50 at 30 degrees, t is about 0.268 and W1 is 100 + 13 = 113.
  const int W1 = W + int(std::fabs(t) * H + 0.5);
  FIBITMAP* first = FreeImage_Allocate(W1, H, work, 0, 0, 0);
  for (int u = 0; u < H; ++u) {
    // Measured from the row's centre, and from the far end when t is negative, so that no row
    // moves left.
    const double d = t < 0 ? (double(u) - H + 0.5) * t : (u + 0.5) * t;
    const Shift shift = SplitShift(d, wholePixels);
    ShearRow(image, first, u, shift.offset, shift.weight, background, 0);
  }

  // In the same example 43.3 + 50 + 0.5 is cut to 93, and the spare row makes 94.
  const int H2 = int(c * H + W * std::fabs(s) + 0.5) + 1;
  FIBITMAP* second = FreeImage_Allocate(W1, H2, work, 0, 0, 0);
  double d = s > 0 ? (W - 1) * s : -((W - W1) * s);
  for (int u = 0; u < W1; ++u) {
    const Shift shift = SplitShift(d, wholePixels);
    ShearColumn(first, second, u, shift.offset, shift.weight, background);
    // Stepping adds up rounding as it goes; a product u * s could tip a weight and change bytes.
    d = d - s;
  }
  FreeImage_Unload(first);

  const int W3 = int(std::fabs(s) * H + W * c + 0.5) + 1;
  FIBITMAP* result = FreeImage_Allocate(W3, H2, bpp, 0, 0, 0);
  if (bpp == 1) {
    FreeImage_GetPalette(result)[0] = FreeImage_GetPalette(image)[0];
    FreeImage_GetPalette(result)[1] = FreeImage_GetPalette(image)[1];
    zem::CopyTransparency(image, result);  // the light bit may be the transparent entry's
  }
  // Starts at about -13.26 in the example and reaches 11.66 at row 93. What falls outside the
  // result is dropped by ShearRow's bounds test.
  d = s < 0 ? ((1 - H2) - (W - 1) * s) * t : -(((W - 1) * t) * s);
  for (int u = 0; u < H2; ++u) {
    const Shift shift = SplitShift(d, wholePixels);
    ShearRow(second, result, u, shift.offset, shift.weight, background, bpp == 1);
    d = d + t;
  }
  FreeImage_Unload(second);
  return result;
}

}  // namespace reference
