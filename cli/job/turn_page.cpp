#include "job/turn_page.h"

#include "job/carry_over.h"
#include "job/orientation.h"
#include "job/output_format.h"
#include "job/rotation_failure.h"
#include "job/straighten.h"
#include "job/widen.h"

#include "zem_rotate.h"

#include <utility>

namespace {

const char kNoMemory[] = "there is not enough memory to prepare the picture; try a smaller picture";

// One step of the preparation: `made`, made from `current`, becomes the
// current picture, held by `held` (which lets go of the one before). False
// when there is nothing made: memory ran out.
bool Replace(Image made, Image& held, FIBITMAP*& current) {
  if (!made) return false;
  held = std::move(made);
  current = held.get();
  return true;
}

// Makes `current` the picture as shown: a 4- or 16-bit bitmap widened, a
// camera picture turned as its EXIF orientation says. `held` holds the last
// picture made on the way. False when memory runs out.
bool Show(Image& held, FIBITMAP*& current) {
  if (NeedsWidening(current) && !Replace(Widened(current), held, current)) return false;
  const int orientation = CameraOrientation(current);
  return orientation == 1 || Replace(Image(AsSeen(current, orientation)), held, current);
}

// The angle `seen` is turned by: the one given, plus the page's own skew
// when straightening. False, with `reason` set, when no skew is found.
bool AngleFor(const Turn& turn, FIBITMAP* seen, double& angle, std::string& reason) {
  angle = turn.angle;
  if (!turn.straighten) return true;
  double skew = 0;
  if (!FindSkewOf(seen, skew, reason)) return false;
  angle += skew;
  return true;
}

// A see-through background needs an alpha channel to be seen through,
// where there are corners to see: a copy or a quarter turn has none.
bool NeedsAlpha(const Turn& turn, FIBITMAP* seen, double angle) {
  return turn.background && turn.background->alpha < 255 && FreeImage_GetImageType(seen) == FIT_BITMAP &&
         FreeImage_GetBPP(seen) == 24 &&
         ZEM_RotationPathOnBackground(seen, angle, turn.background) == ZEM_ROTATE_SHEARS;
}

// The engine's turn of `seen` by `angle`, cut to the window the crop asks
// for, if any.
FIBITMAP* Rotated(FIBITMAP* seen, double angle, const Turn& turn) {
  ZEM_RotateOptions options{};
  options.background = turn.background;
  options.threads = turn.threads;
  options.filter = turn.filter;
  ZEM_Window window{};
  const bool cropped = turn.crop != Crop::kNone &&
                       ZEM_CropWindowFor(seen, angle, turn.crop == Crop::kSame ? ZEM_CROP_SAME : ZEM_CROP_LARGEST, &window);
  return ZEM_RotateWindow(seen, angle, &options, cropped ? &window : nullptr);
}

}  // namespace

bool MeasureSkew(FIBITMAP* picture, double& angle, std::string& reason) {
  Image held;
  FIBITMAP* seen = picture;
  if (!Show(held, seen)) {
    reason = kNoMemory;
    return false;
  }
  return FindSkewOf(seen, angle, reason);
}

Image TurnPicture(FIBITMAP* picture, const Turn& turn, std::string& reason, double* turnedBy) {
  Image held;
  FIBITMAP* seen = picture;
  double angle = 0;
  if (!Show(held, seen)) {
    reason = kNoMemory;
    return nullptr;
  }
  if (!AngleFor(turn, seen, angle, reason)) return nullptr;
  if (turnedBy) *turnedBy = angle;
  if (NeedsAlpha(turn, seen, angle) && !Replace(WithOpaqueAlpha(seen), held, seen)) {
    reason = kNoMemory;
    return nullptr;
  }
  if (!CanStore(turn.format, seen, reason)) return nullptr;
  FIBITMAP* rotated = Rotated(seen, angle, turn);
  if (!rotated) {
    reason = ExplainRotationFailure(seen, angle, turn.background);
    return nullptr;
  }
  CarryOver(seen, rotated);
  return Image(rotated);
}
