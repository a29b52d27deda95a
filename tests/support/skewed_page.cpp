#include "support/skewed_page.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fixtures {
namespace {

// Whether point (u, v) of the upright page, in pixels from its centre (v
// up), lies in a word: lines 22 pixels apart, words 9 high, of widths and
// gaps from a fixed hash of the line and the position along it. With
// `letters`, strokes 2 pixels wide every 6 rise 5 pixels above some words'
// middle band (ascenders, one place in three) or fall 5 below it
// (descenders, one in eight), as in Latin text.
double WordCover(double u, double v, double halfWidth, double halfHeight, int columns, bool letters) {
  const double margin = 0.12;
  if (std::fabs(u) > halfWidth * (1 - margin) || std::fabs(v) > halfHeight * (1 - margin)) return 0;
  const int column = columns == 2 && u > 0 ? 1 : 0;
  if (columns == 2 && std::fabs(u) < halfWidth * 0.04) return 0;  // the gutter
  const double lineOffset = column == 1 ? 9.0 : 0.0;              // the second column's lines lie lower
  const double pitch = 22, height = 9, stroke = 5;
  const double fromTop = halfHeight - v + lineOffset + stroke;
  if (fromTop < 0) return 0;
  const double inLine = std::fmod(fromTop, pitch) - stroke;
  if (inLine < -stroke || inLine > height + stroke) return 0;
  if (!letters && (inLine < 0 || inLine > height)) return 0;
  const auto line = static_cast<std::uint32_t>(fromTop / pitch);
  // Words: cells of 40 pixels along the line, each a word of 14 to 34
  // pixels that starts up to 5 pixels in, or, now and then, a space.
  const double along = u + halfWidth;
  const auto cell = static_cast<std::uint32_t>(along / 40);
  std::uint32_t hash = (line * 2654435761u) ^ (cell * 2246822519u) ^ (column * 3266489917u);
  hash ^= hash >> 15;
  hash *= 2246822519u;
  hash ^= hash >> 13;
  if (hash % 7 == 0) return 0;
  const double start = (hash >> 8) % 6, end = std::min(38.0, start + 14 + (hash >> 16) % 21);
  const double inCell = std::fmod(along, 40);
  if (inCell < start || inCell >= end) return 0;
  if (inLine >= 0 && inLine <= height) return 1;
  // A stroke above or below: places 6 pixels apart along the word.
  const auto place = static_cast<std::uint32_t>((inCell - start) / 6);
  if (std::fmod(inCell - start, 6) >= 2) return 0;
  std::uint32_t mark = (hash ^ (place * 0x9E3779B1u)) * 0x85EBCA6Bu;
  mark ^= mark >> 16;
  return inLine < 0 ? (mark % 3 == 0 ? 1 : 0) : (mark % 8 == 1 ? 1 : 0);
}

}  // namespace

Image SkewedPage(int width, int height, double angle, int columns, bool letters) {
  Image page(FreeImage_Allocate(width, height, 8));
  SetGreyPalette(page.get(), false);
  const double radians = angle * M_PI / 180, c = std::cos(radians), s = std::sin(radians);
  // The page, of the picture's proportions, lies wholly inside it when
  // turned, as a whole page scanned askew does.
  const double ac = std::fabs(c), as = std::fabs(s);
  const double scale = 0.97 * std::min(width / (width * ac + height * as), height / (width * as + height * ac));
  const double halfWidth = width * scale / 2.0, halfHeight = height * scale / 2.0;
  for (int y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(page.get(), y);
    for (int x = 0; x < width; ++x) {
      double cover = 0;
      for (int sub = 0; sub < 16; ++sub) {  // 2 x 8 samples a pixel
        const double X = x + 0.25 + 0.5 * (sub & 1) - width / 2.0, Y = y + 0.0625 + 0.125 * (sub >> 1) - height / 2.0;
        cover += WordCover(X * c + Y * s, -X * s + Y * c, halfWidth, halfHeight, columns, letters);
      }
      row[x] = BYTE(std::lround(255 - 230 * cover / 16));
    }
  }
  return page;
}

Image AsBilevel(FIBITMAP* grey) {
  const int width = int(FreeImage_GetWidth(grey)), height = int(FreeImage_GetHeight(grey));
  Image bits(FreeImage_Allocate(width, height, 1));
  SetGreyPalette(bits.get(), false);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) SetPixel(bits.get(), x, y, PixelAt(grey, x, y) >= 128 ? 1 : 0);
  }
  return bits;
}

Image AsColour(FIBITMAP* grey, unsigned bpp) {
  const int width = int(FreeImage_GetWidth(grey)), height = int(FreeImage_GetHeight(grey));
  Image colour(FreeImage_Allocate(width, height, int(bpp)));
  for (int y = 0; y < height; ++y) {
    const BYTE* in = FreeImage_GetScanLine(grey, y);
    BYTE* out = FreeImage_GetScanLine(colour.get(), y);
    for (int x = 0; x < width; ++x, out += bpp / 8) {
      out[FI_RGBA_RED] = in[x];
      out[FI_RGBA_GREEN] = BYTE(in[x] * 240 / 255);
      out[FI_RGBA_BLUE] = BYTE(in[x] * 220 / 255);
      if (bpp == 32) out[FI_RGBA_ALPHA] = 255;
    }
  }
  return colour;
}

Image AsColourPalette(FIBITMAP* grey) {
  const int width = int(FreeImage_GetWidth(grey)), height = int(FreeImage_GetHeight(grey));
  Image indexed(FreeImage_Allocate(width, height, 8));
  RGBQUAD* palette = FreeImage_GetPalette(indexed.get());
  // Index i is a blue of brightness 255 - i, in no order the picture's
  // bytes would tell.
  for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(255 - i), BYTE((255 - i) * 3 / 4), BYTE((255 - i) / 2), 0};
  for (int y = 0; y < height; ++y) {
    const BYTE* in = FreeImage_GetScanLine(grey, y);
    BYTE* out = FreeImage_GetScanLine(indexed.get(), y);
    for (int x = 0; x < width; ++x) out[x] = BYTE(255 - in[x]);
  }
  return indexed;
}

}  // namespace fixtures
