/*
 * Converts FreeImage bitmaps to a depth or colour form that the engine or the output format takes.
 * Each conversion builds a new image, leaves the pixels of its input alone and passes both to
 * CarryDescription, except the palette branch of Flattened, which starts from a clone. An empty
 * Image means the new one could not be made. The loops over pixels index by a fixed depth, so the
 * caller must pass a picture of that depth.
 */
#include "job/widen.h"

#include "job/carry_over.h"

#include <cstring>

namespace {

// Whether a 4-bit palette is the 16-level grey ramp, black first or white
// first (the library calls either a colour palette).
bool IsGreyRamp(const RGBQUAD* palette, bool whiteFirst) {
  // Levels are 17 apart because 15 x 17 = 255: entry 3 must be 51 black first, or 204 white first,
  // in all three channels.
  for (int i = 0; i < 16; ++i) {
    const int level = whiteFirst ? 255 - i * 17 : i * 17;
    if (palette[i].rgbRed != level || palette[i].rgbGreen != level || palette[i].rgbBlue != level) return false;
  }
  return true;
}

// The 16 levels of a grey 4-bit picture spread over the 256 of 8 bits
// (level i becomes i x 17), with a full grey palette in the same order, so
// that the engine blends it as grey rather than moving palette indices.
void SpreadGreyLevels(FIBITMAP* image, bool whiteFirst) {
  // Expects indices 0 to 15, one a byte. Pixels and palette change together so that no shade
  // moves: index 3 of a white-first picture, level 204, becomes 51, and entry 51 is 255 - 51 =
  // 204.
  RGBQUAD* palette = FreeImage_GetPalette(image);
  for (int i = 0; i < 256; ++i) {
    const BYTE level = static_cast<BYTE>(whiteFirst ? 255 - i : i);
    palette[i] = {level, level, level, 0};
  }
  for (unsigned y = 0; y < FreeImage_GetHeight(image); ++y) {
    BYTE* row = FreeImage_GetScanLine(image, y);
    for (unsigned x = 0; x < FreeImage_GetWidth(image); ++x) row[x] = static_cast<BYTE>(row[x] * 17);
  }
}

}  // namespace

bool NeedsWidening(FIBITMAP* image) {
  const unsigned bpp = FreeImage_GetBPP(image);
  return FreeImage_GetImageType(image) == FIT_BITMAP && (bpp == 4 || bpp == 16);
}

Image Widened(FIBITMAP* image) {
  // Any depth but 4 is taken for 16 here, so NeedsWidening must hold first.
  const bool fourBit = FreeImage_GetBPP(image) == 4;
  Image wide(fourBit ? FreeImage_ConvertTo8Bits(image) : FreeImage_ConvertTo24Bits(image));
  if (!wide) return nullptr;
  const unsigned transparent = FreeImage_GetTransparencyCount(image);
  // The transparency table is looked up by palette index, so a picture that has one keeps its
  // indices, even on a grey ramp: spreading 3 to 51 would part the pixel from its entry.
  if (fourBit && transparent > 0) {
    FreeImage_SetTransparencyTable(wide.get(), FreeImage_GetTransparencyTable(image), static_cast<int>(transparent));
  } else if (fourBit) {
    const RGBQUAD* palette = FreeImage_GetPalette(image);
    if (IsGreyRamp(palette, false) || IsGreyRamp(palette, true))
      SpreadGreyLevels(wide.get(), IsGreyRamp(palette, true));
  }
  CarryDescription(image, wide.get());
  return wide;
}

Image WithOpaqueAlpha(FIBITMAP* image) {
  const unsigned width = FreeImage_GetWidth(image), height = FreeImage_GetHeight(image);
  Image wide(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 32, FI_RGBA_RED_MASK,
                                FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
  if (!wide) return nullptr;
  for (unsigned y = 0; y < height; ++y) {
    // Rows are fetched singly because 24-bit rows are padded to 4 bytes: 5 pixels fill 15 bytes of
    // 16.
    const BYTE* from = FreeImage_GetScanLine(image, static_cast<int>(y));
    BYTE* to = FreeImage_GetScanLine(wide.get(), static_cast<int>(y));
    for (unsigned x = 0; x < width; ++x) {
      to[4 * x + FI_RGBA_BLUE] = from[3 * x + FI_RGBA_BLUE];
      to[4 * x + FI_RGBA_GREEN] = from[3 * x + FI_RGBA_GREEN];
      to[4 * x + FI_RGBA_RED] = from[3 * x + FI_RGBA_RED];
      to[4 * x + FI_RGBA_ALPHA] = 255;
    }
  }
  CarryDescription(image, wide.get());
  return wide;
}

namespace {

// Adding 127 rounds to the nearest: 200 at alpha 128 over 255 is (25600 + 32385 + 127) / 255 =
// 227. With inputs up to 255 the result fits a byte.
BYTE Over(unsigned colour, unsigned alpha, unsigned background) {
  return BYTE((colour * alpha + background * (255 - alpha) + 127) / 255);
}

}  // namespace

Image InFullColour(FIBITMAP* image) {
  const BYTE* table = FreeImage_GetTransparencyTable(image);
  bool seeThrough = false;
  // A table with 255 throughout hides nothing and gives 24 bits; a single 254 gives 32.
  for (unsigned i = 0; table && i < FreeImage_GetTransparencyCount(image); ++i) seeThrough |= table[i] < 255;
  Image full(seeThrough ? FreeImage_ConvertTo32Bits(image) : FreeImage_ConvertTo24Bits(image));
  if (full) CarryDescription(image, full.get());
  return full;
}

Image WithoutAlpha(FIBITMAP* image) {
  const unsigned width = FreeImage_GetWidth(image), height = FreeImage_GetHeight(image);
  Image narrow(
      FreeImage_Allocate(int(width), int(height), 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
  if (!narrow) return nullptr;
  for (unsigned y = 0; y < height; ++y) {
    const BYTE* from = FreeImage_GetScanLine(image, int(y));
    BYTE* to = FreeImage_GetScanLine(narrow.get(), int(y));
    // Alpha is the last of the four bytes, so the first three are already a 24-bit pixel.
    for (unsigned x = 0; x < width; ++x) std::memcpy(to + 3 * x, from + 4 * x, 3);
  }
  CarryDescription(image, narrow.get());
  return narrow;
}

Image Flattened(FIBITMAP* image, BYTE red, BYTE green, BYTE blue) {
  if (FreeImage_GetBPP(image) <= 8) {
    Image flat(FreeImage_Clone(image));
    if (!flat) return nullptr;
    const BYTE* table = FreeImage_GetTransparencyTable(image);
    const unsigned entries = FreeImage_GetTransparencyCount(image);
    RGBQUAD* palette = FreeImage_GetPalette(flat.get());
    // Stops at the shorter of table and palette; entries beyond the table are opaque and need no
    // blending.
    for (unsigned i = 0; i < entries && i < FreeImage_GetColorsUsed(flat.get()); ++i) {
      palette[i].rgbRed = Over(palette[i].rgbRed, table[i], red);
      palette[i].rgbGreen = Over(palette[i].rgbGreen, table[i], green);
      palette[i].rgbBlue = Over(palette[i].rgbBlue, table[i], blue);
    }
    // The background is now in the colours, so a table left here would apply the transparency
    // twice.
    FreeImage_SetTransparencyTable(flat.get(), nullptr, 0);
    FreeImage_SetTransparent(flat.get(), FALSE);
    return flat;
  }
  const unsigned width = FreeImage_GetWidth(image), height = FreeImage_GetHeight(image);
  Image flat(FreeImage_Allocate(int(width), int(height), 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
  if (!flat) return nullptr;
  for (unsigned y = 0; y < height; ++y) {
    const BYTE* from = FreeImage_GetScanLine(image, int(y));
    BYTE* to = FreeImage_GetScanLine(flat.get(), int(y));
    for (unsigned x = 0; x < width; ++x) {
      const unsigned alpha = from[4 * x + FI_RGBA_ALPHA];
      to[3 * x + FI_RGBA_RED] = Over(from[4 * x + FI_RGBA_RED], alpha, red);
      to[3 * x + FI_RGBA_GREEN] = Over(from[4 * x + FI_RGBA_GREEN], alpha, green);
      to[3 * x + FI_RGBA_BLUE] = Over(from[4 * x + FI_RGBA_BLUE], alpha, blue);
    }
  }
  CarryDescription(image, flat.get());
  return flat;
}
