/*
 * Takes a picture through widening, uprighting and rotation, each step working on the previous
 * one's result or, where a step isn't needed, on the same bitmap. Intermediate bitmaps are freed
 * on every return; only the rotated one passes to the caller.
 */
#include "turn_page.h"

#include "orientation.h"
#include "output_format.h"
#include "rotation_failure.h"
#include "widen.h"

#include "zem_rotate.h"

#include <memory>

namespace {

struct Unloader {
  void operator()(FIBITMAP* image) const { FreeImage_Unload(image); }
};
using Owned = std::unique_ptr<FIBITMAP, Unloader>;

const char kNoMemory[] = "there is not enough memory to prepare the picture; try a smaller picture";

}  // namespace

FIBITMAP* TurnPicture(FIBITMAP* picture, const Turn& turn, std::string& reason) {
  Owned widened(NeedsWidening(picture) ? Widened(picture) : nullptr);
  if (NeedsWidening(picture) && !widened) {
    reason = kNoMemory;
    return nullptr;
  }
  FIBITMAP* wide = widened ? widened.get() : picture;
  const int orientation = CameraOrientation(wide);
  Owned upright(orientation != 1 ? AsSeen(wide, orientation) : nullptr);
  if (orientation != 1 && !upright) {
    reason = kNoMemory;
    return nullptr;
  }
  FIBITMAP* seen = upright ? upright.get() : wide;
  // Asked before the rotation, so a picture the format cannot hold costs no turn.
  if (!CanStore(turn.format, seen, reason)) return nullptr;
  FIBITMAP* rotated = ZEM_RotateClassic(seen, turn.angle);
  if (!rotated) {
    reason = ExplainRotationFailure(seen, turn.angle);
    return nullptr;
  }
  // Copied from `seen`, the bitmap that was actually rotated, rather than from `picture`.
  FreeImage_CloneMetadata(rotated, seen);
  return rotated;
}
