#include "job/turn_page.h"

#include "job/carry_over.h"
#include "job/exif_block.h"
#include "job/format_table.h"
#include "job/orientation.h"
#include "job/output_format.h"
#include "job/rotation_failure.h"
#include "job/straighten.h"
#include "job/widen.h"
#include "options/option_table.h"

#include "zem_rotate.h"

#include <utility>

namespace {

const char kNoMemory[] = "there is not enough memory to prepare the picture; try a smaller picture";

// The picture being made ready: the latest of the versions made, owned
// here, or the caller's picture while none is.
class Preparing {
 public:
  explicit Preparing(FIBITMAP* picture) : current_(picture) {}
  FIBITMAP* get() const { return current_; }
  // Moves on to `next` (made from get()), letting go of the one before;
  // false when there is none: memory ran out.
  bool Take(Image next) {
    if (!next) return false;
    owned_ = std::move(next);
    current_ = owned_.get();
    return true;
  }
  // The latest version, to be kept: the one made here, or else the
  // caller's, `original`, which is then left empty.
  Image Keep(Image& original) { return owned_ ? std::move(owned_) : std::move(original); }

 private:
  Image owned_;
  FIBITMAP* current_;
};

bool WantsFullColour(FIBITMAP* picture) {
  if (FreeImage_GetImageType(picture) != FIT_BITMAP || FreeImage_GetBPP(picture) > 8) return false;
  return FreeImage_GetBPP(picture) == 1 || FreeImage_GetColorType(picture) == FIC_PALETTE || HasTransparency(picture);
}

bool SeeThrough(const Colour* background) { return background && background->alpha < 255; }

// Makes `ready` the picture as shown: a 4- or 16-bit bitmap widened, made
// full colour when `fullColour` asks, a camera picture turned as its EXIF
// orientation says, which `orientation` gets. False with `reason` set when
// memory runs out.
bool PrepareAsSeen(Preparing& ready, bool fullColour, int& orientation, std::string& reason) {
  reason = kNoMemory;
  if (NeedsWidening(ready.get()) && !ready.Take(Widened(ready.get()))) return false;
  if (fullColour && WantsFullColour(ready.get()) && !ready.Take(InFullColour(ready.get()))) return false;
  orientation = CameraOrientation(ready.get());
  if (orientation != 1 && !ready.Take(AsSeen(ready.get(), orientation))) return false;
  reason.clear();
  return true;
}

// The angle `seen` is turned by: the one given, plus the page's own skew
// when straightening, and the quarter turn that makes its text upright
// when orienting too (unless that is unsure, which `upUnsure` then says).
// False, with `reason` set, when no skew is found.
bool AngleFor(const Turn& turn, FIBITMAP* seen, double& angle, bool& upUnsure, std::string& reason) {
  angle = turn.choices.angle;
  upUnsure = false;
  if (turn.choices.skew != SkewUse::kStraighten) return true;
  ZEM_PageFinding finding{};
  if (!ReadPageOf(seen, finding, reason)) return false;
  angle += finding.angle;
  if (turn.choices.orient) {
    upUnsure = finding.quarter_turn == ZEM_ORIENTATION_UNSURE;
    if (!upUnsure) angle += finding.quarter_turn;
  }
  return true;
}

// Whether the turn's background is see-through where the turn has corners
// to see through: a copy or a quarter turn has none.
bool ClearCorners(const Turn& turn, FIBITMAP* seen, double angle) {
  return SeeThrough(turn.choices.Corners()) &&
         ZEM_RotationPathOnBackground(seen, angle, turn.choices.Corners()) == ZEM_ROTATE_SHEARS;
}

// A see-through background needs an alpha channel to be seen through: a
// 24-bit picture gets one where the turn has clear corners.
bool NeedsAlpha(FIBITMAP* seen, bool clearCorners) {
  return clearCorners && FreeImage_GetImageType(seen) == FIT_BITMAP && FreeImage_GetBPP(seen) == 24;
}

// Makes a see-through picture fit a format without transparency, or says
// why it cannot; a picture that shows nothing see-through passes as it is.
// `corners` is the background where the turn has corners (null for the
// picture's own, or where there are none). A palette without a see-through
// entry gets no see-through corners (the engine says why), so only its own
// transparency counts.
bool FitTransparency(Preparing& ready, FREE_IMAGE_FORMAT format, const Colour* corners, double angle,
                     std::string& reason) {
  const bool palette = FreeImage_GetImageType(ready.get()) == FIT_BITMAP && FreeImage_GetBPP(ready.get()) <= 8;
  if (!HasTransparency(ready.get()) && (palette || !SeeThrough(corners))) return true;
  if (KeepsTransparency(format, ready.get(), angle)) return true;
  if (!corners || SeeThrough(corners)) {
    reason = TransparencyRefusal(format);
    return false;
  }
  if (!ready.Take(Flattened(ready.get(), corners->red, corners->green, corners->blue))) {
    reason = kNoMemory;
    return false;
  }
  return true;
}

// Whether a 32-bit picture without transparency should lose its unused
// fourth byte: the format cannot store it as it is, and no clear corners
// need the alpha channel.
bool DropsAlpha(FIBITMAP* seen, FREE_IMAGE_FORMAT format, bool clearCorners, double angle) {
  std::string unused;
  return FreeImage_GetImageType(seen) == FIT_BITMAP && FreeImage_GetBPP(seen) == 32 && !HasTransparency(seen) &&
         !clearCorners && !CanStore(format, seen, unused, angle);
}

// Makes the shown picture ready for the engine and the output format: an
// alpha channel for a see-through background, transparency flattened or
// refused, an unused fourth byte dropped, and the format's check (for a
// format the program writes, its writer's layout with the chosen
// compression).
bool FitFormat(Preparing& ready, const Turn& turn, double angle, std::string& reason) {
  const bool clearCorners = ClearCorners(turn, ready.get(), angle);
  const Colour* corners = clearCorners || !SeeThrough(turn.choices.Corners()) ? turn.choices.Corners() : nullptr;
  if (NeedsAlpha(ready.get(), clearCorners) && !ready.Take(WithOpaqueAlpha(ready.get()))) {
    reason = kNoMemory;
    return false;
  }
  if (!FitTransparency(ready, turn.format, corners, angle, reason)) return false;
  if (DropsAlpha(ready.get(), turn.format, clearCorners, angle) && !ready.Take(WithoutAlpha(ready.get()))) {
    reason = kNoMemory;
    return false;
  }
  if (!CanStore(turn.format, ready.get(), reason, angle)) return false;
  const OutputFormat& format = FormatRow(turn.format);
  if (format.writer != Writer::kProgram) return true;
  const TiffCompression compression = format.takesCompression ? turn.choices.compression : TiffCompression::kDefault;
  return format.own->takes(ready.get(), compression, reason);
}

ZEM_RotateOptions OptionsFor(const Turn& turn) {
  ZEM_RotateOptions options{};
  options.background = turn.choices.Corners();
  options.threads = turn.threads;
  options.filter = turn.choices.filter;
  return options;
}

// Whether the turn is made as it is written, a run of rows at a time, when
// the engine can make it so: uncropped, for a writer that makes it so.
bool MadeAsWritten(const Turn& turn) {
  const OutputFormat& format = FormatRow(turn.format);
  return format.writer == Writer::kProgram && format.own->madeAsWritten && turn.choices.crop == Crop::kNone;
}

// A plan of a turn made as it is written, kept when the result's size is
// within the format's (otherwise the whole turn is checked, and refused).
TurnPlan PlanWithin(FREE_IMAGE_FORMAT fif, FIBITMAP* seen, double angle, const ZEM_RotateOptions& options) {
  TurnPlan plan(ZEM_StartRows(seen, angle, &options));
  const unsigned largest = FormatRow(fif).largestSide;
  int width = 0, height = 0;
  if (plan && largest > 0 && ZEM_RowsSize(plan.get(), &width, &height) &&
      (unsigned(width) > largest || unsigned(height) > largest)) {
    plan.reset();
  }
  return plan;
}

// The engine's turn of `seen` by `angle`, cut to the window the crop asks
// for, if any. Null, with `reason` set to why the engine says, when it
// cannot be made.
Image Rotated(FIBITMAP* seen, double angle, const Turn& turn, const ZEM_RotateOptions& options, std::string& reason) {
  const Crop crop = turn.choices.crop;
  const ZEM_CropKind kind =
      crop == Crop::kNone ? ZEM_CROP_NONE : crop == Crop::kSame ? ZEM_CROP_SAME : ZEM_CROP_LARGEST;
  ZEM_TurnPlan plan{};
  ZEM_Status status = ZEM_PlanTurn(seen, angle, &options, kind, &plan);
  FIBITMAP* rotated = nullptr;
  if (status == ZEM_STATUS_OK) {
    status = ZEM_RotateWindowStatus(seen, angle, &options, kind == ZEM_CROP_NONE ? nullptr : &plan.window, &rotated);
  }
  if (!rotated) reason = RotationFailure(status, seen, plan);
  return Image(rotated);
}

}  // namespace

bool ReadPage(FIBITMAP* picture, ZEM_PageFinding& finding, std::string& reason) {
  Preparing ready(picture);
  int orientation = 1;
  return PrepareAsSeen(ready, false, orientation, reason) && ReadPageOf(ready.get(), finding, reason);
}

TurnedPage TurnPicture(Image& picture, const Turn& turn, std::string& reason, double* turnedBy, bool* upUnsure) {
  Preparing ready(picture.get());
  int orientation = 1;
  double angle = 0;
  bool unsure = false;
  if (!PrepareAsSeen(ready, turn.choices.fullColour, orientation, reason)) return {};
  if (!AngleFor(turn, ready.get(), angle, unsure, reason)) return {};
  if (turnedBy) *turnedBy = angle;
  if (upUnsure) *upUnsure = unsure;
  if (!FitFormat(ready, turn, angle, reason)) return {};
  const ZEM_RotateOptions options = OptionsFor(turn);
  TurnedPage turned;
  if (MadeAsWritten(turn)) turned.rows = PlanWithin(turn.format, ready.get(), angle, options);
  if (turned.rows) {
    turned.picture.reset(ZEM_RowsPicture(turned.rows.get(), 1));
    if (!turned.picture) reason = RotationFailure(ZEM_STATUS_NO_MEMORY, ready.get(), ZEM_TurnPlan{});
  } else {
    turned.picture = Rotated(ready.get(), angle, turn, options, reason);
  }
  if (!turned.picture) return {};
  if (!turned.rows && !FitsSizeLimits(turn.format, turned.picture.get(), reason)) return {};
  CarryMetadata(ready.get(), turned.picture.get());
  SetRawOrientationToUpright(turned.picture.get());
  if (turned.rows) turned.source = ready.Keep(picture);
  return turned;
}
