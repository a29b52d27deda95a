// Pictures with transparency. A 32-bit picture whose alpha varies is
// sheared alpha-weighted: its colours are premultiplied by alpha before the
// first pass and divided by it again after the last, on a transparent
// background, so that a half-transparent edge keeps its colour instead of
// taking on that of the transparent pixels beside it. Palette pictures keep
// their transparency table.
#include "rotate_internal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zem {

bool HasVaryingAlpha(FIBITMAP* image) {
  if (FreeImage_GetBPP(image) != 32 || FreeImage_GetImageType(image) != FIT_BITMAP) return false;
  const long long width = FreeImage_GetWidth(image), height = FreeImage_GetHeight(image);
  bool belowOpaque = false, aboveClear = false;
  for (long long y = 0; y < height && !(belowOpaque && aboveClear); ++y) {
    const BYTE* row = RowAt(FreeImage_GetBits(image), FreeImage_GetPitch(image), y);
    // Whole rows at a time: the loop over a row carries no early exit.
    unsigned lowest = 255, highest = 0;
    for (long long x = 0; x < width; ++x) {
      const unsigned alpha = row[x * 4 + FI_RGBA_ALPHA];
      lowest = std::min(lowest, alpha);
      highest = std::max(highest, alpha);
    }
    belowOpaque = belowOpaque || lowest < 255;
    aboveClear = aboveClear || highest > 0;
  }
  return belowOpaque && aboveClear;
}

namespace {

// The channels of a 32-bit pixel held as one little-endian word.
const int kBlueShift = 8 * FI_RGBA_BLUE, kGreenShift = 8 * FI_RGBA_GREEN, kRedShift = 8 * FI_RGBA_RED,
          kAlphaShift = 8 * FI_RGBA_ALPHA;

// (c x a + 127) div 255; x div 255 is (x + 1 + (x >> 8)) >> 8 for every x
// below 65536, which keeps the loop free of divisions so that it vectorises.
std::uint32_t Premultiply(std::uint32_t colour, std::uint32_t alpha) {
  const std::uint32_t x = colour * alpha + 127;
  return (x + 1 + (x >> 8)) >> 8;
}

// min(255, (c x 255 + a div 2) div a) for a > 0. The quotient of two
// integers below 2^24 is correctly rounded in float, and a true quotient
// below a whole number k lies at least 1/255 below it, so truncating the
// float quotient gives the integer quotient exactly.
// Signed ints convert to and from float in vector registers.
std::uint32_t Unpremultiply(std::int32_t colour, std::int32_t alpha, float divisor) {
  const float n = static_cast<float>(colour * 255 + alpha / 2);
  const std::int32_t quotient = static_cast<std::int32_t>(n / divisor);
  return static_cast<std::uint32_t>(quotient < 255 ? quotient : 255);
}

}  // namespace

void PremultiplyRow(const BYTE* in, BYTE* out, long long width) {
  for (long long x = 0; x < width; ++x) {
    std::uint32_t pixel;
    std::memcpy(&pixel, in + x * 4, 4);
    const std::uint32_t alpha = pixel >> kAlphaShift & 0xFF;
    pixel = Premultiply(pixel >> kBlueShift & 0xFF, alpha) << kBlueShift |
            Premultiply(pixel >> kGreenShift & 0xFF, alpha) << kGreenShift |
            Premultiply(pixel >> kRedShift & 0xFF, alpha) << kRedShift | alpha << kAlphaShift;
    std::memcpy(out + x * 4, &pixel, 4);
  }
}

void UnpremultiplyRow(BYTE* pixels, long long width) {
  for (long long x = 0; x < width; ++x) {
    std::uint32_t pixel;
    std::memcpy(&pixel, pixels + x * 4, 4);
    const std::int32_t alpha = static_cast<std::int32_t>(pixel >> kAlphaShift & 0xFF);
    // Alpha 0 is transparent white; the division by 1 that stands in for
    // it keeps the loop free of branches.
    const std::int32_t clear = alpha == 0;
    const float divisor = static_cast<float>(alpha + clear);
    const std::uint32_t white = static_cast<std::uint32_t>(clear * 255);
    auto channel = [&](int shift) {
      return (Unpremultiply(static_cast<std::int32_t>(pixel >> shift & 0xFF), alpha, divisor) | white) << shift;
    };
    pixel = channel(kBlueShift) | channel(kGreenShift) | channel(kRedShift) |
            static_cast<std::uint32_t>(alpha) << kAlphaShift;
    std::memcpy(pixels + x * 4, &pixel, 4);
  }
}

int TransparencyCountOf(FIBITMAP* image) {
  const unsigned bpp = FreeImage_GetBPP(image);
  if ((bpp != 1 && bpp != 8) || !FreeImage_GetTransparencyTable(image)) return 0;
  return static_cast<int>(std::min(FreeImage_GetTransparencyCount(image), bpp == 1 ? 2u : 256u));
}

bool HasSeeThroughEntries(FIBITMAP* image) {
  const BYTE* table = FreeImage_GetTransparencyTable(image);
  const int count = TransparencyCountOf(image);
  return std::any_of(table, table + count, [](BYTE alpha) { return alpha < 255; });
}

int ClearIndexOf(FIBITMAP* image) {
  const BYTE* table = FreeImage_GetTransparencyTable(image);
  const int count = TransparencyCountOf(image);
  const BYTE* clear = std::find(table, table + count, BYTE(0));
  return clear == table + count ? -1 : static_cast<int>(clear - table);
}

void CopyTransparency(FIBITMAP* from, FIBITMAP* to) {
  const int count = TransparencyCountOf(from);
  if (count > 0) FreeImage_SetTransparencyTable(to, FreeImage_GetTransparencyTable(from), count);
}

}  // namespace zem
