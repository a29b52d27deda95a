#include "reference_shears.h"

#include <cmath>

namespace reference {
namespace {

bool GetBit(const BYTE* row, int x) { return (row[x / 8] & (0x80 >> (x % 8))) != 0; }

void PutBit(BYTE* row, int x, bool on) {
  if (on) row[x / 8] |= BYTE(0x80 >> (x % 8)); else row[x / 8] &= BYTE(~(0x80 >> (x % 8)));
}

struct Shift {
  int offset, weight;
};

Shift SplitShift(double d, bool wholePixels) {
  if (wholePixels) return {int(std::floor(d + 0.5)), 1};
  Shift shift{int(std::floor(d)), 0};
  shift.weight = int((d - shift.offset) * 255.0 + 1.0);
  if (shift.weight == 256) shift = {shift.offset + 1, 1};
  return shift;
}

}  // namespace

void ShearRow(FIBITMAP* source, FIBITMAP* destination, int row, int offset, int weight,
              int background, int toBilevel) {
  const unsigned bpp = FreeImage_GetBPP(source);
  if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) return;
  const int sourceWidth = FreeImage_GetWidth(source), width = FreeImage_GetWidth(destination);
  const BYTE* in = FreeImage_GetScanLine(source, row);
  BYTE* out = FreeImage_GetScanLine(destination, row);
  const unsigned w = weight & 0xFF;
  const BYTE fill = BYTE(background & 0xFF);
  const bool minIsWhite = FreeImage_GetColorType(source) == FIC_MINISWHITE;
  const bool bilevel = bpp != 1 && toBilevel;
  const bool lightBit = FreeImage_GetColorType(destination) != FIC_MINISWHITE;
  const unsigned bytes = bpp == 1 || bilevel ? 1 : FreeImage_GetLine(source) / sourceWidth;

  unsigned carry[4] = {0, 0, 0, 0};
  for (int x = 0; x < sourceWidth; ++x) {
    for (unsigned k = 0; k < bytes; ++k) {
      const unsigned p = bpp == 1 ? (GetBit(in, x) != minIsWhite ? 255 : 0) : in[x * bytes + k];
      const unsigned left = (p * w) / 256;
      const int X = x + offset;
      if (X >= 0 && X < width) {
        const unsigned value = p - left + carry[k];
        if (bilevel) PutBit(out, X, ((value >= 128) != minIsWhite) == lightBit);
        else out[X * bytes + k] = BYTE(value);
      }
      carry[k] = left;
    }
  }
  for (int X = 0; X < width; ++X) {
    if (X > offset && X < sourceWidth + offset) continue;
    for (unsigned k = 0; k < bytes; ++k) {
      if (bilevel) PutBit(out, X, lightBit); else out[X * bytes + k] = fill;
    }
  }
}

void ShearColumn(FIBITMAP* source, FIBITMAP* destination, int column, int offset, int weight,
                 int background) {
  const unsigned bpp = FreeImage_GetBPP(source);
  if (bpp != 8 && bpp != 24 && bpp != 32) return;
  const unsigned bytes = FreeImage_GetLine(source) / FreeImage_GetWidth(source);
  const int sourceHeight = FreeImage_GetHeight(source), height = FreeImage_GetHeight(destination);
  const unsigned w = weight & 0xFF;
  unsigned carry[4] = {0, 0, 0, 0};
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
    if (Y > offset && Y < sourceHeight + offset) continue;
    for (unsigned k = 0; k < bytes; ++k) FreeImage_GetScanLine(destination, Y)[column * bytes + k] = BYTE(background);
  }
}

FIBITMAP* RotateByShears(FIBITMAP* image, double angle) {
  const unsigned bpp = FreeImage_GetBPP(image);
  const int W = FreeImage_GetWidth(image), H = FreeImage_GetHeight(image);
  const double rad = angle * 0.017453292519943295;
  const double s = std::sin(rad), t = std::tan(rad * 0.5), c = std::cos(rad);
  const bool wholePixels = bpp == 8 && FreeImage_GetColorType(image) == FIC_PALETTE;
  int background = 255;
  if (bpp == 8) {
    const RGBQUAD* palette = FreeImage_GetPalette(image);
    int best = -1;
    for (int i = 0; i < 256; ++i) {
      const int sum = palette[i].rgbRed + palette[i].rgbGreen + palette[i].rgbBlue;
      if (sum >= best) { best = sum; background = i; }
    }
  }
  const unsigned work = bpp == 1 ? 8 : bpp;

  const int W1 = W + int(std::fabs(t) * H + 0.5);
  FIBITMAP* first = FreeImage_Allocate(W1, H, work, 0, 0, 0);
  for (int u = 0; u < H; ++u) {
    const double d = t < 0 ? (double(u) - H + 0.5) * t : (u + 0.5) * t;
    const Shift shift = SplitShift(d, wholePixels);
    ShearRow(image, first, u, shift.offset, shift.weight, background, 0);
  }

  const int H2 = int(c * H + W * std::fabs(s) + 0.5) + 1;
  FIBITMAP* second = FreeImage_Allocate(W1, H2, work, 0, 0, 0);
  double d = s > 0 ? (W - 1) * s : -((W - W1) * s);
  for (int u = 0; u < W1; ++u) {
    const Shift shift = SplitShift(d, wholePixels);
    ShearColumn(first, second, u, shift.offset, shift.weight, background);
    d = d - s;
  }
  FreeImage_Unload(first);

  const int W3 = int(std::fabs(s) * H + W * c + 0.5) + 1;
  FIBITMAP* result = FreeImage_Allocate(W3, H2, bpp, 0, 0, 0);
  if (bpp == 1) {
    FreeImage_GetPalette(result)[0] = FreeImage_GetPalette(image)[0];
    FreeImage_GetPalette(result)[1] = FreeImage_GetPalette(image)[1];
  }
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
