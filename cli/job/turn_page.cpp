#include "job/turn_page.h"

#include "job/orientation.h"
#include "job/output_format.h"
#include "job/rotation_failure.h"
#include "job/straighten.h"
#include "job/widen.h"

#include "zem_rotate.h"

#include <memory>

namespace {

struct Unloader {
  void operator()(FIBITMAP* image) const { FreeImage_Unload(image); }
};
using Owned = std::unique_ptr<FIBITMAP, Unloader>;

const char kNoMemory[] = "there is not enough memory to prepare the picture; try a smaller picture";

// The picture as shown: a 4- or 16-bit bitmap widened, a camera picture
// turned as its EXIF orientation says. `widened` and `upright` keep what
// was made; nullptr with `reason` set when memory runs out.
FIBITMAP* Shown(FIBITMAP* picture, Owned& widened, Owned& upright, std::string& reason) {
  widened.reset(NeedsWidening(picture) ? Widened(picture) : nullptr);
  if (NeedsWidening(picture) && !widened) {
    reason = kNoMemory;
    return nullptr;
  }
  FIBITMAP* wide = widened ? widened.get() : picture;
  const int orientation = CameraOrientation(wide);
  upright.reset(orientation != 1 ? AsSeen(wide, orientation) : nullptr);
  if (orientation != 1 && !upright) {
    reason = kNoMemory;
    return nullptr;
  }
  return upright ? upright.get() : wide;
}

}  // namespace

bool MeasureSkew(FIBITMAP* picture, double& angle, std::string& reason) {
  Owned widened, upright;
  FIBITMAP* seen = Shown(picture, widened, upright, reason);
  return seen && FindSkewOf(seen, angle, reason);
}

FIBITMAP* TurnPicture(FIBITMAP* picture, const Turn& turn, std::string& reason, double* turnedBy) {
  Owned widened, upright;
  FIBITMAP* seen = Shown(picture, widened, upright, reason);
  if (!seen) return nullptr;
  double angle = turn.angle;
  if (turn.straighten) {
    double skew = 0;
    if (!FindSkewOf(seen, skew, reason)) return nullptr;
    angle += skew;
  }
  if (turnedBy) *turnedBy = angle;
  // A see-through background needs an alpha channel to be seen through,
  // where there are corners to see: a copy or a quarter turn has none.
  const bool needsAlpha = turn.background && turn.background->alpha < 255 && FreeImage_GetImageType(seen) == FIT_BITMAP &&
                          FreeImage_GetBPP(seen) == 24 &&
                          ZEM_RotationPathOnBackground(seen, angle, turn.background) == ZEM_ROTATE_SHEARS;
  Owned withAlpha(needsAlpha ? WithOpaqueAlpha(seen) : nullptr);
  if (needsAlpha && !withAlpha) {
    reason = kNoMemory;
    return nullptr;
  }
  if (withAlpha) seen = withAlpha.get();
  if (!CanStore(turn.format, seen, reason)) return nullptr;
  ZEM_RotateOptions options{};
  options.background = turn.background;
  options.threads = turn.threads;
  options.filter = turn.filter;
  ZEM_Window window{};
  const bool cropped = turn.crop != Crop::kNone &&
                       ZEM_CropWindowFor(seen, angle, turn.crop == Crop::kSame ? ZEM_CROP_SAME : ZEM_CROP_LARGEST, &window);
  FIBITMAP* rotated = ZEM_RotateWindow(seen, angle, &options, cropped ? &window : nullptr);
  if (!rotated) {
    reason = ExplainRotationFailure(seen, angle, options);
    return nullptr;
  }
  FreeImage_CloneMetadata(rotated, seen);
  return rotated;
}
