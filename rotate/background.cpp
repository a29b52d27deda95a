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

}  // namespace zem
