#include "job/netpbm_kind.h"

#include <utility>

namespace {

enum class Tones { kTwo, kGrey, kColour };

enum class Named { kNone, kBlackAndWhite, kGrey, kColour };

Named NamedBy(FREE_IMAGE_FORMAT fif) {
  switch (fif) {
    case FIF_PBM:
    case FIF_PBMRAW: return Named::kBlackAndWhite;
    case FIF_PGM:
    case FIF_PGMRAW: return Named::kGrey;
    case FIF_PPM:
    case FIF_PPMRAW: return Named::kColour;
    default: return Named::kNone;
  }
}

bool GreyPalette(FIBITMAP* picture) {
  const FREE_IMAGE_COLOR_TYPE colours = FreeImage_GetColorType(picture);
  return colours == FIC_MINISBLACK || colours == FIC_MINISWHITE;
}

Tones TonesOf(FIBITMAP* picture) {
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(picture);
  if (type == FIT_UINT16) return Tones::kGrey;
  if (type != FIT_BITMAP || FreeImage_GetBPP(picture) > 8 || !GreyPalette(picture)) return Tones::kColour;
  return FreeImage_GetBPP(picture) == 1 ? Tones::kTwo : Tones::kGrey;
}

// Whether a 1-bit picture's index 1 is the lighter colour: the PBM writer
// stores the indices as they are, where a PBM's 1 is black.
bool OneIsLight(FIBITMAP* picture) {
  const RGBQUAD* palette = FreeImage_GetPalette(picture);
  auto light = [](const RGBQUAD& c) { return c.rgbRed * 299 + c.rgbGreen * 587 + c.rgbBlue * 114; };
  return palette && light(palette[1]) > light(palette[0]);
}

// A copy of the 1-bit `picture` whose indices say the other way round the
// same pixels: every bit flipped, the two palette entries exchanged.
Image Flipped(FIBITMAP* picture) {
  Image copy(FreeImage_Clone(picture));
  if (!copy) return copy;
  const unsigned bytes = (FreeImage_GetWidth(picture) + 7) / 8;
  for (unsigned y = 0; y < FreeImage_GetHeight(picture); ++y) {
    BYTE* row = FreeImage_GetScanLine(copy.get(), int(y));
    for (unsigned x = 0; x < bytes; ++x) row[x] = BYTE(~row[x]);
  }
  RGBQUAD* palette = FreeImage_GetPalette(copy.get());
  std::swap(palette[0], palette[1]);
  return copy;
}

}  // namespace

bool FitsNetpbmKind(FREE_IMAGE_FORMAT fif, FIBITMAP* picture, std::string& reason) {
  const Named named = NamedBy(fif);
  const Tones tones = TonesOf(picture);
  if (named == Named::kNone || named == Named::kColour) return true;
  if (tones == Tones::kTwo || (named == Named::kGrey && tones == Tones::kGrey)) return true;
  const bool black = named == Named::kBlackAndWhite;
  reason = std::string(black ? "PBM" : "PGM") + " cannot store " + (tones == Tones::kGrey ? "grey" : "colour") +
           " pictures (it holds " + (black ? "black-and-white" : "grey") + " ones alone); end the output's name in " +
           (tones == Tones::kGrey ? ".pgm" : ".ppm") + ", .png or .tif instead";
  return false;
}

bool NeedsNetpbmKind(FREE_IMAGE_FORMAT fif, FIBITMAP* result) {
  const Named named = NamedBy(fif);
  const Tones tones = TonesOf(result);
  // The writer stores a palette's indices, so grey that runs from white
  // is made grey that runs from black.
  if (named == Named::kGrey) return tones == Tones::kTwo || FreeImage_GetColorType(result) == FIC_MINISWHITE;
  if (named == Named::kBlackAndWhite) return OneIsLight(result);
  return named == Named::kColour && tones != Tones::kColour;
}

Image InNetpbmKind(FREE_IMAGE_FORMAT fif, FIBITMAP* result) {
  if (!NeedsNetpbmKind(fif, result)) return nullptr;
  if (NamedBy(fif) == Named::kBlackAndWhite) return Flipped(result);
  if (NamedBy(fif) == Named::kGrey) return Image(FreeImage_ConvertToGreyscale(result));
  if (FreeImage_GetImageType(result) == FIT_UINT16) return Image(FreeImage_ConvertToType(result, FIT_RGB16, TRUE));
  return Image(FreeImage_ConvertTo24Bits(result));
}
