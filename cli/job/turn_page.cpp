#include "job/turn_page.h"

#include "job/orientation.h"
#include "job/output_format.h"
#include "job/rotation_failure.h"
#include "job/widen.h"
#include "tiff/tiff_layout.h"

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
  // A see-through background needs an alpha channel to be seen through.
  const bool needsAlpha = turn.background && turn.background->alpha < 255 && FreeImage_GetImageType(seen) == FIT_BITMAP &&
                          FreeImage_GetBPP(seen) == 24;
  Owned withAlpha(needsAlpha ? WithOpaqueAlpha(seen) : nullptr);
  if (needsAlpha && !withAlpha) {
    reason = kNoMemory;
    return nullptr;
  }
  if (withAlpha) seen = withAlpha.get();
  if (!CanStore(turn.format, seen, reason)) return nullptr;
  TiffLayout layout;
  if (turn.format == FIF_TIFF && !LayoutOf(seen, turn.compression, layout, reason)) return nullptr;
  ZEM_RotateOptions options{};
  options.background = turn.background;
  options.threads = turn.threads;
  options.filter = turn.filter;
  FIBITMAP* rotated = ZEM_RotateWith(seen, turn.angle, &options);
  if (!rotated) {
    reason = ExplainRotationFailure(seen, turn.angle, turn.background);
    return nullptr;
  }
  FreeImage_CloneMetadata(rotated, seen);
  return rotated;
}
