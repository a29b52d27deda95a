#include "job/turn_page.h"

#include "job/carry_over.h"
#include "job/orientation.h"
#include "job/output_format.h"
#include "job/rotation_failure.h"
#include "job/widen.h"

#include "zem_rotate.h"

#include <utility>

namespace {

const char kNoMemory[] = "there is not enough memory to prepare the picture; try a smaller picture";

// A see-through background needs an alpha channel to be seen through.
bool NeedsAlpha(const Turn& turn, FIBITMAP* picture) {
  return turn.background && turn.background->alpha < 255 && FreeImage_GetImageType(picture) == FIT_BITMAP &&
         FreeImage_GetBPP(picture) == 24;
}

// One step of the preparation: `made`, made from `current`, becomes the
// current picture, held by `held` (which lets go of the one before). False
// when there is nothing made: memory ran out.
bool Replace(Image made, Image& held, FIBITMAP*& current) {
  if (!made) return false;
  held = std::move(made);
  current = held.get();
  return true;
}

// Makes `current` the picture the engine is given: widened, shown as its
// camera orientation says, and given an alpha channel for a see-through
// background, each where it is needed. `held` holds the last picture made
// on the way. False when memory runs out.
bool Prepare(const Turn& turn, Image& held, FIBITMAP*& current) {
  if (NeedsWidening(current) && !Replace(Widened(current), held, current)) return false;
  const int orientation = CameraOrientation(current);
  if (orientation != 1 && !Replace(Image(AsSeen(current, orientation)), held, current)) return false;
  return !NeedsAlpha(turn, current) || Replace(WithOpaqueAlpha(current), held, current);
}

}  // namespace

Image TurnPicture(FIBITMAP* picture, const Turn& turn, std::string& reason) {
  Image held;
  FIBITMAP* seen = picture;
  if (!Prepare(turn, held, seen)) {
    reason = kNoMemory;
    return nullptr;
  }
  if (!CanStore(turn.format, seen, reason)) return nullptr;
  ZEM_RotateOptions options{};
  options.background = turn.background;
  options.threads = turn.threads;
  options.filter = turn.filter;
  FIBITMAP* rotated = ZEM_RotateWith(seen, turn.angle, &options);
  if (!rotated) {
    reason = ExplainRotationFailure(seen, turn.angle, turn.background);
    return nullptr;
  }
  CarryOver(seen, rotated);
  return Image(rotated);
}
