// Pictures with transparency. A picture whose alpha varies (32-bit, RGBA16,
// RGBAF) is sheared alpha-weighted: its colours are premultiplied by alpha
// before the first pass and divided by it again after the last, on a
// transparent background, so that a half-transparent edge keeps its colour
// instead of taking on that of the transparent pixels beside it. Palette
// pictures keep their transparency table.
#include "transparency.h"

#include "image_rows.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace zem {

namespace {

// How a picture's alpha is used, for pixels of `channels` samples with
// alpha the `alpha`th. Whole rows at a time: the loop over a row carries no
// early exit.
template <class Sample>
AlphaUse AlphaUseIn(FIBITMAP* image, unsigned channels, int alpha, Sample opaque) {
  const long long width = FreeImage_GetWidth(image), height = FreeImage_GetHeight(image);
  bool belowOpaque = false, aboveClear = false;
  for (long long y = 0; y < height && !(belowOpaque && aboveClear); ++y) {
    const Sample* row = reinterpret_cast<const Sample*>(RowAt(FreeImage_GetBits(image), FreeImage_GetPitch(image), y));
    Sample lowest = opaque, highest = 0;
    for (long long x = 0; x < width; ++x) {
      const Sample value = row[x * channels + alpha];
      lowest = std::min(lowest, value);
      highest = std::max(highest, value);
    }
    belowOpaque = belowOpaque || lowest < opaque;
    aboveClear = aboveClear || highest > 0;
  }
  if (belowOpaque && aboveClear) return AlphaUse::kVarying;
  return aboveClear ? AlphaUse::kOpaque : AlphaUse::kUnused;
}

}  // namespace

AlphaUse AlphaUseOf(FIBITMAP* image) {
  SampleLayout layout{};
  if (CapabilityOf(image, &layout) != Capability::kAnyAngle || layout.alpha < 0) return AlphaUse::kNoAlpha;
  switch (layout.type) {
    case FIT_RGBA16: return AlphaUseIn<std::uint16_t>(image, 4, layout.alpha, 65535);
    case FIT_RGBAF: return AlphaUseIn<float>(image, 4, layout.alpha, 1.0f);  // NaN alpha counts as neither
    default: return AlphaUseIn<BYTE>(image, 4, layout.alpha, 255);
  }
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

void PremultiplyBytes(const BYTE* in, BYTE* out, long long width) {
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

void UnpremultiplyBytes(BYTE* pixels, long long width) {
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

// RGBA16 pixels (red, green, blue, alpha): every product and sum fits in 32
// bits (65535 x 65535 + 32767 < 2^32).
void Premultiply16(const BYTE* in, BYTE* out, long long width) {
  for (long long x = 0; x < width; ++x) {
    std::uint16_t pixel[4];
    std::memcpy(pixel, in + x * 8, 8);
    const std::uint32_t alpha = pixel[3];
    for (int k = 0; k < 3; ++k) pixel[k] = static_cast<std::uint16_t>((pixel[k] * alpha + 32767) / 65535);
    std::memcpy(out + x * 8, pixel, 8);
  }
}

void Unpremultiply16(BYTE* pixels, long long width) {
  for (long long x = 0; x < width; ++x) {
    std::uint16_t pixel[4];
    std::memcpy(pixel, pixels + x * 8, 8);
    const std::uint32_t alpha = pixel[3];
    for (int k = 0; k < 3; ++k) {
      pixel[k] =
          alpha == 0
              ? 65535
              : static_cast<std::uint16_t>(std::min<std::uint32_t>(65535, (pixel[k] * 65535u + alpha / 2) / alpha));
    }
    std::memcpy(pixels + x * 8, pixel, 8);
  }
}

// RGBAF pixels, in float: c x a, back as c / a; alpha 0 or below gives
// (1, 1, 1, 0).
void PremultiplyFloat(const BYTE* in, BYTE* out, long long width) {
  for (long long x = 0; x < width; ++x) {
    float pixel[4];
    std::memcpy(pixel, in + x * 16, 16);
    for (int k = 0; k < 3; ++k) pixel[k] = pixel[k] * pixel[3];
    std::memcpy(out + x * 16, pixel, 16);
  }
}

void UnpremultiplyFloat(BYTE* pixels, long long width) {
  for (long long x = 0; x < width; ++x) {
    float pixel[4];
    std::memcpy(pixel, pixels + x * 16, 16);
    if (pixel[3] <= 0) {
      pixel[0] = pixel[1] = pixel[2] = 1;
      pixel[3] = 0;
    } else {
      for (int k = 0; k < 3; ++k) pixel[k] = pixel[k] / pixel[3];
    }
    std::memcpy(pixels + x * 16, pixel, 16);
  }
}

}  // namespace

void PremultiplyRow(const SampleLayout& layout, const BYTE* in, BYTE* out, long long width) {
  switch (layout.type) {
    case FIT_RGBA16: return Premultiply16(in, out, width);
    case FIT_RGBAF: return PremultiplyFloat(in, out, width);
    default: assert(layout.type == FIT_BITMAP && layout.channels == 4); return PremultiplyBytes(in, out, width);
  }
}

void UnpremultiplyRow(const SampleLayout& layout, BYTE* pixels, long long width) {
  switch (layout.type) {
    case FIT_RGBA16: return Unpremultiply16(pixels, width);
    case FIT_RGBAF: return UnpremultiplyFloat(pixels, width);
    default: assert(layout.type == FIT_BITMAP && layout.channels == 4); return UnpremultiplyBytes(pixels, width);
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
