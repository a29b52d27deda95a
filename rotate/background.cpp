// What is light and what is background in a picture: the rules the shears
// fill and threshold by, decided here once for every pass.
#include "background.h"

#include "transparency.h"

#include <cmath>

namespace zem {
namespace {

int Brightness(const RGBQUAD& entry) { return entry.rgbRed + entry.rgbGreen + entry.rgbBlue; }

// The picture's own background byte for a picture without varying alpha:
// for an 8-bit picture the lowest fully transparent palette index, or else
// the index nearest to white (the largest red + green + blue, ties going to
// the highest index); 255 for every other.
int OwnBackgroundByte(FIBITMAP* image) {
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

// Blending two palette indices makes up a colour, or an opacity, that
// occurs nowhere in the picture.
bool MovesByWholePixels(FIBITMAP* image) {
  if (FreeImage_GetBPP(image) != 8) return false;
  return FreeImage_GetColorType(image) == FIC_PALETTE || HasSeeThroughEntries(image);
}

namespace {

bool IsPalettePicture(FIBITMAP* image) {
  const unsigned bpp = FreeImage_GetBPP(image);
  return FreeImage_GetImageType(image) == FIT_BITMAP && (bpp == 1 || bpp == 8) && FreeImage_GetPalette(image);
}

// The palette entry nearest to `colour`: the least squared distance in red,
// green and blue, the lowest index on a tie.
int NearestEntry(FIBITMAP* image, const ZEM_Colour& colour) {
  const RGBQUAD* palette = FreeImage_GetPalette(image);
  const int entries = FreeImage_GetBPP(image) == 1 ? 2 : 256;
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < entries; ++i) {
    const long red = palette[i].rgbRed - colour.red, green = palette[i].rgbGreen - colour.green,
               blue = palette[i].rgbBlue - colour.blue;
    const long distance = red * red + green * green + blue * blue;
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

// The largest value of a sample type, and whether it counts in whole units.
double RangeOf(FREE_IMAGE_TYPE type, bool& whole) {
  whole = true;
  switch (type) {
    case FIT_UINT16:
    case FIT_RGB16:
    case FIT_RGBA16: return 65535.0;
    case FIT_INT16: return 32767.0;
    case FIT_UINT32: return 4294967295.0;
    case FIT_INT32: return 2147483647.0;
    case FIT_FLOAT:
    case FIT_DOUBLE:
    case FIT_RGBF:
    case FIT_RGBAF: whole = false; return 1.0;
    default: return 255.0;
  }
}

// A value of 0..255 (or, for one-channel types, the sum of three such)
// scaled to the sample's range: rounded for integers, as the exact ratio
// in the sample's precision for floats.
double Scaled(double value, double of, double range, bool whole) {
  const double scaled = value * range / of;
  return whole ? std::floor(scaled + 0.5) : scaled;
}

// The per-channel background of a colour picture: colour samples in the
// layout's order (bitmaps blue, green, red; the other types red, green,
// blue), alpha last, premultiplied when asked.
Background ColourBackground(const SampleLayout& layout, const ZEM_Colour& colour, bool premultiplied) {
  bool whole = true;
  const double range = RangeOf(layout.type, whole);
  double values[4] = {0, 0, 0, 0};
  if (layout.channels == 1) {
    values[0] = Scaled(double(colour.red) + colour.green + colour.blue, 765.0, range, whole);
    return Background::OfChannels(values, 1);
  }
  const bool bitmap = layout.type == FIT_BITMAP;
  const unsigned char rgb[3] = {colour.red, colour.green, colour.blue};
  const double alpha = Scaled(colour.alpha, 255.0, range, whole);
  for (int k = 0; k < 3; ++k) {
    const int channel = bitmap ? (k == 0 ? FI_RGBA_RED : k == 1 ? FI_RGBA_GREEN : FI_RGBA_BLUE) : k;
    double value = Scaled(rgb[k], 255.0, range, whole);
    if (premultiplied) {
      // As the picture's own samples are: bytes (c x a + 127) div 255, 16
      // bits (c x a + 32767) div 65535, floats c x a.
      value = whole ? std::floor((value * alpha + std::floor(range / 2)) / range) : value * alpha;
    }
    values[channel] = value;
  }
  if (layout.alpha >= 0) values[layout.alpha] = alpha;
  return Background::OfChannels(values, layout.channels);
}

}  // namespace

bool BackgroundAvailable(FIBITMAP* image, const ZEM_Colour* colour) {
  return !colour || colour->alpha != 0 || !IsPalettePicture(image) || ClearIndexOf(image) >= 0;
}

Backdrop BackdropOf(FIBITMAP* image, const SampleLayout& layout, const ZEM_Colour* colour) {
  const int lightBit = LightBitOf(image);
  Backdrop backdrop{Background(), false, {lightBit, lightBit}};
  const AlphaUse alpha = AlphaUseOf(image);
  if (!colour) {
    backdrop.premultiplied = alpha == AlphaUse::kVarying;
    backdrop.background = backdrop.premultiplied ? Background::Transparent() : Background(OwnBackgroundByte(image));
    return backdrop;
  }
  if (IsPalettePicture(image)) {
    const int entry = colour->alpha == 0 ? ClearIndexOf(image) : NearestEntry(image, *colour);
    if (FreeImage_GetBPP(image) == 8) {
      backdrop.background = Background(entry);
    } else {
      backdrop.oneBit.fillBit = entry;
      backdrop.background = Background(entry == lightBit ? 255 : 0);  // the grey levels of the passes
    }
    return backdrop;
  }
  backdrop.premultiplied = alpha == AlphaUse::kVarying || (alpha == AlphaUse::kOpaque && colour->alpha < 255);
  backdrop.background = ColourBackground(layout, *colour, backdrop.premultiplied);
  return backdrop;
}

}  // namespace zem
