#include "carry_over.h"

#include "transparency.h"

#include <algorithm>
#include <cstring>

namespace zem {
namespace {

// Copies the palette entries that `from` uses (2 for 1 bit, 256 for 8 bits,
// reserved bytes included) onto `to`; nothing for pictures without one.
void CopyPalette(FIBITMAP* from, FIBITMAP* to) {
  RGBQUAD* source = FreeImage_GetPalette(from);
  RGBQUAD* target = FreeImage_GetPalette(to);
  if (!source || !target) return;
  const unsigned entries = std::min(FreeImage_GetColorsUsed(from), FreeImage_GetColorsUsed(to));
  std::memcpy(target, source, entries * sizeof(RGBQUAD));
}

// Moving a picture's pixels leaves the meaning of its colours as it was, so
// the result keeps the source's colour profile.
void CopyProfile(FIBITMAP* source, FIBITMAP* result) {
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(source);
  if (!profile || profile->size == 0 || !profile->data) return;
  FreeImage_CreateICCProfile(result, profile->data, static_cast<long>(profile->size));
}

void CopyResolution(FIBITMAP* source, FIBITMAP* result, bool sidesExchange) {
  const unsigned x = FreeImage_GetDotsPerMeterX(source), y = FreeImage_GetDotsPerMeterY(source);
  FreeImage_SetDotsPerMeterX(result, sidesExchange ? y : x);
  FreeImage_SetDotsPerMeterY(result, sidesExchange ? x : y);
}

}  // namespace

void CarryAttributes(FIBITMAP* source, FIBITMAP* result, bool sidesExchange) {
  CopyPalette(source, result);
  CopyTransparency(source, result);
  CopyProfile(source, result);
  CopyResolution(source, result, sidesExchange);
}

}  // namespace zem
