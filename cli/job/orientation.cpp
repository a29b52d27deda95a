#include "job/orientation.h"

#include "zem_rotate.h"

namespace {

void SetOrientationToUpright(FIBITMAP* image) {
  FITAG* tag = nullptr;
  if (!FreeImage_GetMetadata(FIMD_EXIF_MAIN, image, "Orientation", &tag) || !tag) return;
  FITAG* upright = FreeImage_CloneTag(tag);
  if (!upright) return;
  const WORD one = 1;
  FreeImage_SetTagType(upright, FIDT_SHORT);
  FreeImage_SetTagCount(upright, 1);
  FreeImage_SetTagLength(upright, sizeof one);
  FreeImage_SetTagValue(upright, &one);
  FreeImage_SetMetadata(FIMD_EXIF_MAIN, image, "Orientation", upright);
  FreeImage_DeleteTag(upright);
}

}  // namespace

int CameraOrientation(FIBITMAP* image) {
  FITAG* tag = nullptr;
  if (!FreeImage_GetMetadata(FIMD_EXIF_MAIN, image, "Orientation", &tag) || !tag) return 1;
  if (FreeImage_GetTagType(tag) != FIDT_SHORT || FreeImage_GetTagCount(tag) < 1) return 1;
  const WORD value = *static_cast<const WORD*>(FreeImage_GetTagValue(tag));
  return value >= 1 && value <= 8 ? value : 1;
}

FIBITMAP* AsSeen(FIBITMAP* image, int orientation) {
  FIBITMAP* seen = ZEM_Orient(image, orientation >= 1 && orientation <= 8 ? orientation : 1);
  if (!seen) return nullptr;
  // The engine's moves carry no metadata; the picture's own comes along,
  // now saying there is nothing left to apply.
  FreeImage_CloneMetadata(seen, image);
  SetOrientationToUpright(seen);
  return seen;
}
