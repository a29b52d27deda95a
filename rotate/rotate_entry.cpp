// The public entry: checks, angle reduction, and the palette and resolution
// that the rotation steps leave unset.
#include "zem_rotate.h"

#include "rotate_internal.h"

#include <cmath>
#include <cstring>

namespace zem {
namespace {

bool IsSupportedDepth(unsigned bpp) { return bpp == 1 || bpp == 8 || bpp == 24 || bpp == 32; }

// Brings an angle into [0, 360). A negative angle so close to zero that
// adding 360 rounds to 360 comes out as exactly 360.
double ReduceToOneTurn(double angle) {
  double reduced = std::fmod(angle, 360.0);
  if (reduced < 0) reduced += 360.0;
  return reduced;
}

// Copies the palette entries that `from` uses (2 for 1 bit, 256 for 8 bits,
// reserved bytes included) onto `to`; nothing for pictures without one.
void CopyPalette(FIBITMAP* from, FIBITMAP* to) {
  RGBQUAD* source = FreeImage_GetPalette(from);
  RGBQUAD* target = FreeImage_GetPalette(to);
  if (!source || !target) return;
  const unsigned entries = FreeImage_GetBPP(from) == 1 ? 2 : 256;
  std::memcpy(target, source, entries * sizeof(RGBQUAD));
}

using QuarterTurnFn = FIBITMAP* (*)(FIBITMAP*);

// The quarter turns (clockwise) for a reduced angle, and the residual they
// leave. Each interval is closed at its upper bound; (315, 360] is sheared
// as is, the same turn as angle - 360.
int QuarterTurnsFor(double reduced, double& residual) {
  residual = reduced;
  if (reduced <= 45 || reduced > 315) return 0;
  const int turns = reduced <= 135 ? 1 : reduced <= 225 ? 2 : 3;
  residual = reduced - 90.0 * turns;
  return turns;
}

const QuarterTurnFn kExactTurns[] = {nullptr, Rotate90, Rotate180, Rotate270};

void SetBlackWhite(RGBQUAD& entry, BYTE level) {
  entry.rgbBlue = entry.rgbGreen = entry.rgbRed = level;
}

// A 1-bit result shows the source's picture in the source's black/white
// order; a two-colour palette is copied as it stands.
void FixOneBitPalette(FIBITMAP* source, FIBITMAP* result) {
  RGBQUAD* palette = FreeImage_GetPalette(result);
  switch (FreeImage_GetColorType(source)) {
    case FIC_MINISBLACK:
      SetBlackWhite(palette[0], 0);
      SetBlackWhite(palette[1], 255);
      break;
    case FIC_MINISWHITE:
      SetBlackWhite(palette[0], 255);
      SetBlackWhite(palette[1], 0);
      break;
    default:
      CopyPalette(source, result);
      break;
  }
}

// Turning a picture leaves the meaning of its colours as it was, so the
// result keeps the source's colour profile.
void CopyProfile(FIBITMAP* source, FIBITMAP* result) {
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(source);
  if (!profile || profile->size == 0 || !profile->data) return;
  if (FreeImage_GetICCProfile(result)->size != 0) return;  // a copy carries it already
  FreeImage_CreateICCProfile(result, profile->data, static_cast<long>(profile->size));
}

void CopyResolution(FIBITMAP* source, FIBITMAP* result) {
  FreeImage_SetDotsPerMeterX(result, FreeImage_GetDotsPerMeterX(source));
  FreeImage_SetDotsPerMeterY(result, FreeImage_GetDotsPerMeterY(source));
}

}  // namespace

FIBITMAP* RotateByAngle(FIBITMAP* image, double angle) {
  if (!image) return nullptr;
  double residual = 0;
  const int turns = QuarterTurnsFor(ReduceToOneTurn(angle), residual);

  // Samples that are not bytes (float, 32-bit integers) may only be moved.
  if (residual != 0 && FreeImage_GetImageType(image) != FIT_BITMAP) return nullptr;

  if (residual != 0) return RotateByShears(image, residual, turns);
  return turns == 0 ? FreeImage_Clone(image) : kExactTurns[turns](image);
}

}  // namespace zem

extern "C" FIBITMAP* ZEM_RotateClassic(FIBITMAP* image, double angle) {
  using namespace zem;
  if (!image) return nullptr;
  if (!(angle < 0.0 || angle > 0.0)) return FreeImage_Clone(image);  // zero or NaN

  const double internalAngle = angle * -1.0;  // the engine turns clockwise
  const unsigned bpp = FreeImage_GetBPP(image);
  if (!IsSupportedDepth(bpp) || !std::isfinite(angle)) return nullptr;

  FIBITMAP* result = RotateByAngle(image, internalAngle);
  if (!result) return nullptr;

  if (bpp == 1) {
    FixOneBitPalette(image, result);
  } else if (bpp == 8) {
    CopyPalette(image, result);
  }
  CopyTransparency(image, result);
  CopyProfile(image, result);
  CopyResolution(image, result);
  return result;
}
