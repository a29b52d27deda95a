#include "job/orientation.h"

#include "job/mirror.h"

#include "zem_rotate.h"

namespace {

// What each orientation asks for to show the picture upright: a mirror
// first, then a turn in degrees, counter-clockwise.
struct Upright {
  bool mirror;
  double turn;
};

const Upright kUpright[9] = {
    {false, 0}, {false, 0},   // (none), 1: as stored
    {true, 0},                // 2: mirrored left to right
    {false, 180},             // 3: upside down
    {true, 180},              // 4: mirrored top to bottom
    {true, 90},               // 5: mirrored along the main diagonal
    {false, -90},             // 6: needs a quarter turn clockwise
    {true, -90},              // 7: mirrored along the other diagonal
    {false, 90},              // 8: needs a quarter turn counter-clockwise
};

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
  const Upright upright = kUpright[orientation >= 1 && orientation <= 8 ? orientation : 1];
  FIBITMAP* mirrored = upright.mirror ? MirroredLeftRight(image) : nullptr;
  if (upright.mirror && !mirrored) return nullptr;
  FIBITMAP* from = mirrored ? mirrored : image;
  FIBITMAP* seen = upright.turn != 0 ? ZEM_RotateClassic(from, upright.turn) : FreeImage_Clone(from);
  if (mirrored) FreeImage_Unload(mirrored);
  if (!seen) return nullptr;
  // The engine's turns carry no metadata; the picture's own comes along,
  // now saying there is nothing left to apply.
  if (upright.turn != 0) FreeImage_CloneMetadata(seen, image);
  SetOrientationToUpright(seen);
  return seen;
}
