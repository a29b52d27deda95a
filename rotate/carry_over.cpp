#include "carry_over.h"

#include "transparency.h"

#include <cstring>

namespace zem {
namespace {

// Copies the palette entries that `from` uses (2 for 1 bit, 256 for 8 bits,
// reserved bytes included) onto `to`; nothing for pictures without one.
void CopyPalette(FIBITMAP* from, FIBITMAP* to) {
  RGBQUAD* source = FreeImage_GetPalette(from);
  RGBQUAD* target = FreeImage_GetPalette(to);
  if (!source || !target) return;
  const unsigned entries = FreeImage_GetBPP(from) == 1 ? 2 : 256;
  std::memcpy(target, source, entries * sizeof(RGBQUAD));
}

// Moving a picture's pixels leaves the meaning of its colours as it was, so
// the result keeps the source's colour profile.
void CopyProfile(FIBITMAP* source, FIBITMAP* result) {
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(source);
  if (!profile || profile->size == 0 || !profile->data) return;
  if (FreeImage_GetICCProfile(result)->size != 0) return;  // a result with a profile of its own keeps it
  FreeImage_CreateICCProfile(result, profile->data, static_cast<long>(profile->size));
}

void CopyResolution(FIBITMAP* source, FIBITMAP* result) {
  FreeImage_SetDotsPerMeterX(result, FreeImage_GetDotsPerMeterX(source));
  FreeImage_SetDotsPerMeterY(result, FreeImage_GetDotsPerMeterY(source));
}

}  // namespace

void CarryOver(FIBITMAP* source, FIBITMAP* result) {
  CopyPalette(source, result);
  CopyTransparency(source, result);
  CopyProfile(source, result);
  CopyResolution(source, result);
}

}  // namespace zem
