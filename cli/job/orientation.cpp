/*
 * Reads, writes and applies a picture's EXIF orientation tag. AsSeen has the engine move the
 * pixels, then carries the metadata over and resets the tag, in that order, since the new image
 * has no tag before.
 */
#include "job/orientation.h"

#include "image/image_tag.h"

#include "job/carry_over.h"

#include "zem_rotate.h"

void SetCameraOrientation(FIBITMAP* image, int orientation) {
  const WORD value = WORD(orientation);
  SetTag(image, FIMD_EXIF_MAIN, "Orientation", FIDT_SHORT, 1, &value, 0x0112);
}

int CameraOrientation(FIBITMAP* image) {
  FITAG* tag = nullptr;
  if (!FreeImage_GetMetadata(FIMD_EXIF_MAIN, image, "Orientation", &tag) || !tag) return 1;
  // The value is read as a WORD, so the tag must be a SHORT holding at least one.
  if (FreeImage_GetTagType(tag) != FIDT_SHORT || FreeImage_GetTagCount(tag) < 1) return 1;
  const WORD value = *static_cast<const WORD*>(FreeImage_GetTagValue(tag));
  return value >= 1 && value <= 8 ? value : 1;
}

Image AsSeen(FIBITMAP* image, int orientation) {
  Image seen(ZEM_Orient(image, orientation >= 1 && orientation <= 8 ? orientation : 1));
  if (!seen) return nullptr;
  // The engine's moves carry no metadata; the picture's own comes along,
  // now saying there is nothing left to apply.
  CarryMetadata(image, seen.get());
  // A picture that had no orientation tag is not given one.
  FITAG* tag = nullptr;
  if (FreeImage_GetMetadata(FIMD_EXIF_MAIN, seen.get(), "Orientation", &tag) && tag)
    SetCameraOrientation(seen.get(), 1);
  return seen;
}
