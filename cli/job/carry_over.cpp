#include "job/carry_over.h"

#include <initializer_list>

namespace {

// An animation frame's timing, which the library's copy of the metadata
// leaves out: its delay, its disposal and (on the first frame) the loop
// count. Where it lay in the screen and its palettes describe the stored
// frame, not the turned one, and are not copied.
void CarryTiming(FIBITMAP* from, FIBITMAP* to) {
  for (const char* key : {"FrameTime", "DisposalMethod", "Loop"}) {
    FITAG* tag = nullptr;
    if (FreeImage_GetMetadata(FIMD_ANIMATION, from, key, &tag) && tag) {
      FreeImage_SetMetadata(FIMD_ANIMATION, to, key, tag);
    }
  }
}

}  // namespace

void CarryDescription(FIBITMAP* from, FIBITMAP* to) {
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(from);
  if (profile->size != 0 && profile->data && FreeImage_GetICCProfile(to)->size == 0) {
    FreeImage_CreateICCProfile(to, profile->data, static_cast<long>(profile->size));
  }
  FreeImage_CloneMetadata(to, from);
  CarryTiming(from, to);
  FreeImage_SetDotsPerMeterX(to, FreeImage_GetDotsPerMeterX(from));
  FreeImage_SetDotsPerMeterY(to, FreeImage_GetDotsPerMeterY(from));
}

void CarryMetadata(FIBITMAP* from, FIBITMAP* to) {
  // The library's copy of the metadata takes the resolution along.
  const unsigned x = FreeImage_GetDotsPerMeterX(to), y = FreeImage_GetDotsPerMeterY(to);
  FreeImage_CloneMetadata(to, from);
  CarryTiming(from, to);
  FreeImage_SetDotsPerMeterX(to, x);
  FreeImage_SetDotsPerMeterY(to, y);
}
