#include "job/turn_page.h"

#include "job/exif_block.h"
#include "job/orientation.h"
#include "job/output_format.h"
#include "job/rotation_failure.h"
#include "job/straighten.h"
#include "job/widen.h"
#include "tiff/tiff_layout.h"

#include "zem_rotate.h"

#include <cmath>
#include <memory>

namespace {

struct Unloader {
  void operator()(FIBITMAP* image) const { FreeImage_Unload(image); }
};
using Owned = std::unique_ptr<FIBITMAP, Unloader>;

const char kNoMemory[] = "there is not enough memory to prepare the picture; try a smaller picture";

// The picture being made ready: the latest of the versions made, owned
// here, or the caller's picture while none is.
class Preparing {
 public:
  explicit Preparing(FIBITMAP* picture) : current_(picture) {}
  FIBITMAP* get() const { return current_; }
  // Moves on to `next` (made from get()); false when it is null.
  bool Take(FIBITMAP* next) {
    if (!next) return false;
    owned_.reset(next);
    current_ = next;
    return true;
  }

 private:
  Owned owned_;
  FIBITMAP* current_;
};

bool WantsFullColour(FIBITMAP* picture) {
  if (FreeImage_GetImageType(picture) != FIT_BITMAP || FreeImage_GetBPP(picture) > 8) return false;
  return FreeImage_GetBPP(picture) == 1 || FreeImage_GetColorType(picture) == FIC_PALETTE || HasTransparency(picture);
}

bool SeeThrough(const Colour* background) { return background && background->alpha < 255; }

// Makes a see-through picture fit a format without transparency, or says
// why it cannot; a picture that shows nothing see-through passes as it is.
// `corners` is the background where the turn has corners (null for the
// picture's own, or where there are none). A palette without a see-through
// entry gets no see-through corners (the engine says why), so only its own
// transparency counts.
bool FitTransparency(Preparing& picture, FREE_IMAGE_FORMAT format, const Colour* corners, double angle,
                     std::string& reason) {
  const bool palette = FreeImage_GetImageType(picture.get()) == FIT_BITMAP && FreeImage_GetBPP(picture.get()) <= 8;
  if (!HasTransparency(picture.get()) && (palette || !SeeThrough(corners))) return true;
  if (KeepsTransparency(format, picture.get(), angle)) return true;
  if (!corners || SeeThrough(corners)) {
    reason = TransparencyRefusal(format);
    return false;
  }
  if (!picture.Take(Flattened(picture.get(), corners->red, corners->green, corners->blue))) {
    reason = kNoMemory;
    return false;
  }
  return true;
}

// The resolution of `source` given to `result`, exchanged when it is on
// its side.
void SetResolution(FIBITMAP* source, FIBITMAP* result, bool onItsSide) {
  const unsigned x = FreeImage_GetDotsPerMeterX(source), y = FreeImage_GetDotsPerMeterY(source);
  FreeImage_SetDotsPerMeterX(result, onItsSide ? y : x);
  FreeImage_SetDotsPerMeterY(result, onItsSide ? x : y);
}

bool IsSideways(int orientation) { return orientation >= 5 && orientation <= 8; }

// The picture as shown: a 4- or 16-bit bitmap widened, made full colour
// when `fullColour` asks, a camera picture turned as its EXIF orientation
// says, which `orientation` gets. False with `reason` set when memory runs
// out.
bool Show(Preparing& ready, bool fullColour, int& orientation, std::string& reason) {
  reason = kNoMemory;
  if (NeedsWidening(ready.get()) && !ready.Take(Widened(ready.get()))) return false;
  if (fullColour && WantsFullColour(ready.get()) && !ready.Take(InFullColour(ready.get()))) return false;
  orientation = CameraOrientation(ready.get());
  if (orientation != 1 && !ready.Take(AsSeen(ready.get(), orientation))) return false;
  reason.clear();
  return true;
}

// Makes the shown picture ready for the engine and the output format: an
// alpha channel for a see-through background, transparency flattened or
// refused, an unused fourth byte dropped, and the format's check. The
// background's transparency counts only where there are corners to see
// through: a copy or a quarter turn has none.
bool FitFormat(Preparing& ready, const Turn& turn, double angle, std::string& reason) {
  const bool clearCorners = SeeThrough(turn.background) &&
                            ZEM_RotationPathOnBackground(ready.get(), angle, turn.background) == ZEM_ROTATE_SHEARS;
  const Colour* corners = clearCorners || !SeeThrough(turn.background) ? turn.background : nullptr;
  const bool needsAlpha = clearCorners && FreeImage_GetImageType(ready.get()) == FIT_BITMAP &&
                          FreeImage_GetBPP(ready.get()) == 24;
  if (needsAlpha && !ready.Take(WithOpaqueAlpha(ready.get()))) {
    reason = kNoMemory;
    return false;
  }
  if (!FitTransparency(ready, turn.format, corners, angle, reason)) return false;
  std::string unused;
  if (FreeImage_GetImageType(ready.get()) == FIT_BITMAP && FreeImage_GetBPP(ready.get()) == 32 &&
      !HasTransparency(ready.get()) && !clearCorners && !CanStore(turn.format, ready.get(), unused, angle) &&
      !ready.Take(WithoutAlpha(ready.get()))) {
    reason = kNoMemory;
    return false;
  }
  return CanStore(turn.format, ready.get(), reason, angle);
}

}  // namespace

bool TurnsOnItsSide(double angle) {
  if (!std::isfinite(angle)) return false;
  double reduced = std::fmod(-angle, 360.0);
  if (reduced < 0) reduced += 360.0;
  return (reduced > 45 && reduced <= 135) || (reduced > 225 && reduced <= 315);
}

bool MeasureSkew(FIBITMAP* picture, double& angle, std::string& reason) {
  Preparing ready(picture);
  int orientation = 1;
  return Show(ready, false, orientation, reason) && FindSkewOf(ready.get(), angle, reason);
}

FIBITMAP* TurnPicture(FIBITMAP* picture, const Turn& turn, std::string& reason, double* turnedBy) {
  Preparing ready(picture);
  int orientation = 1;
  if (!Show(ready, turn.fullColour, orientation, reason)) return nullptr;
  double angle = turn.angle;
  if (turn.straighten) {
    double skew = 0;
    if (!FindSkewOf(ready.get(), skew, reason)) return nullptr;
    angle += skew;
  }
  if (turnedBy) *turnedBy = angle;
  if (!FitFormat(ready, turn, angle, reason)) return nullptr;
  TiffLayout layout;
  if (turn.format == FIF_TIFF && !LayoutOf(ready.get(), turn.compression, layout, reason)) return nullptr;
  ZEM_RotateOptions options{};
  options.background = turn.background;
  options.threads = turn.threads;
  options.filter = turn.filter;
  ZEM_Window window{};
  const bool cropped = turn.crop != Crop::kNone &&
                       ZEM_CropWindowFor(ready.get(), angle, turn.crop == Crop::kSame ? ZEM_CROP_SAME : ZEM_CROP_LARGEST,
                                         &window);
  FIBITMAP* rotated = ZEM_RotateWindow(ready.get(), angle, &options, cropped ? &window : nullptr);
  if (!rotated) {
    reason = ExplainRotationFailure(ready.get(), angle, options);
    return nullptr;
  }
  if (!FitsSizeLimits(turn.format, rotated, reason)) {
    FreeImage_Unload(rotated);
    return nullptr;
  }
  FreeImage_CloneMetadata(rotated, ready.get());
  SetRawOrientationToUpright(rotated);
  SetResolution(picture, rotated, IsSideways(orientation) != TurnsOnItsSide(angle));
  return rotated;
}
