// What is light and what is background in a picture: the rules the shears
// fill and threshold by, decided here once for every pass.
#include "rotate_internal.h"

namespace zem {
namespace {

int Brightness(const RGBQUAD& entry) { return entry.rgbRed + entry.rgbGreen + entry.rgbBlue; }

}  // namespace

int LightBitOf(FIBITMAP* image) {
  const RGBQUAD* palette = FreeImage_GetPalette(image);
  if (FreeImage_GetBPP(image) != 1 || !palette) return 1;
  // One fully transparent entry is what the background is made of, so it
  // counts as the light one, whatever its colour.
  const BYTE* table = FreeImage_GetTransparencyTable(image);
  if (TransparencyCountOf(image) == 2 && (table[0] == 0) != (table[1] == 0)) return table[0] == 0 ? 0 : 1;
  switch (FreeImage_GetColorType(image)) {
    case FIC_MINISWHITE: return 0;
    case FIC_MINISBLACK: return 1;
    default: return Brightness(palette[0]) > Brightness(palette[1]) ? 0 : 1;
  }
}

bool LowIsLight(FIBITMAP* image) {
  switch (FreeImage_GetBPP(image)) {
    case 1: return LightBitOf(image) == 0;
    case 8: return FreeImage_GetColorType(image) == FIC_MINISWHITE;
    default: return false;
  }
}

int BackgroundOf(FIBITMAP* image) {
  const RGBQUAD* palette = FreeImage_GetPalette(image);
  if (FreeImage_GetBPP(image) != 8 || !palette) return 255;
  const int clear = ClearIndexOf(image);
  if (clear >= 0) return clear;
  int best = 0;
  int bestSum = -1;
  for (int i = 0; i < 256; ++i) {
    if (Brightness(palette[i]) >= bestSum) {
      best = i;
      bestSum = Brightness(palette[i]);
    }
  }
  return best;
}

// Blending two palette indices makes up a colour, or an opacity, that
// occurs nowhere in the picture.
bool MovesByWholePixels(FIBITMAP* image) {
  if (FreeImage_GetBPP(image) != 8) return false;
  return FreeImage_GetColorType(image) == FIC_PALETTE || HasSeeThroughEntries(image);
}

}  // namespace zem
