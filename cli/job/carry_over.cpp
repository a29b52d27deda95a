/*
 * Copies profile, metadata and resolution between pictures with the library's calls; `from` is
 * only read.
 */
#include "job/carry_over.h"

void CarryDescription(FIBITMAP* from, FIBITMAP* to) {
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(from);
  if (profile->size != 0 && profile->data && FreeImage_GetICCProfile(to)->size == 0) {
    FreeImage_CreateICCProfile(to, profile->data, static_cast<long>(profile->size));
  }
  FreeImage_CloneMetadata(to, from);
  FreeImage_SetDotsPerMeterX(to, FreeImage_GetDotsPerMeterX(from));
  FreeImage_SetDotsPerMeterY(to, FreeImage_GetDotsPerMeterY(from));
}

void CarryMetadata(FIBITMAP* from, FIBITMAP* to) {
  // The library's copy of the metadata takes the resolution along.
  const unsigned x = FreeImage_GetDotsPerMeterX(to), y = FreeImage_GetDotsPerMeterY(to);
  FreeImage_CloneMetadata(to, from);
  // The values read before the cloning go back, since `from` may have its two resolutions the
  // other way round when the picture was turned on its side.
  FreeImage_SetDotsPerMeterX(to, x);
  FreeImage_SetDotsPerMeterY(to, y);
}
