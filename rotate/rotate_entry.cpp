// The public entry: what is done with a picture and an angle (Decide), the
// angle's reduction, and the palette, transparency, profile and resolution
// that the rotation steps leave unset.
#include "zem_rotate.h"

#include "filtered_shears.h"
#include "rotate_internal.h"

#include <cmath>
#include <cstring>

namespace zem {
namespace {

// Brings an angle into [0, 360). A negative angle so close to zero that
// adding 360 rounds to 360 comes out as exactly 360.
double ReduceToOneTurn(double angle) {
  double reduced = std::fmod(angle, 360.0);
  if (reduced < 0) reduced += 360.0;
  return reduced;
}

// Copies the palette entries that `from` uses (2 for 1 bit, 256 for 8 bits,
// reserved bytes included) onto `to`; nothing for pictures without one.
void CopyPalette(FIBITMAP* from, FIBITMAP* to) {
  RGBQUAD* source = FreeImage_GetPalette(from);
  RGBQUAD* target = FreeImage_GetPalette(to);
  if (!source || !target) return;
  const unsigned entries = FreeImage_GetBPP(from) == 1 ? 2 : 256;
  std::memcpy(target, source, entries * sizeof(RGBQUAD));
}

// The quarter turns (clockwise) for a reduced angle, and the residual they
// leave. Each interval is closed at its upper bound; (315, 360] is sheared
// as is, the same turn as angle - 360.
int QuarterTurnsFor(double reduced, double& residual) {
  residual = reduced;
  if (reduced <= 45 || reduced > 315) return 0;
  const int turns = reduced <= 135 ? 1 : reduced <= 225 ? 2 : 3;
  residual = reduced - 90.0 * turns;
  return turns;
}

// Turning a picture leaves the meaning of its colours as it was, so the
// result keeps the source's colour profile.
void CopyProfile(FIBITMAP* source, FIBITMAP* result) {
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(source);
  if (!profile || profile->size == 0 || !profile->data) return;
  if (FreeImage_GetICCProfile(result)->size != 0) return;  // a copy carries it already
  FreeImage_CreateICCProfile(result, profile->data, static_cast<long>(profile->size));
}

void CopyResolution(FIBITMAP* source, FIBITMAP* result) {
  FreeImage_SetDotsPerMeterX(result, FreeImage_GetDotsPerMeterX(source));
  FreeImage_SetDotsPerMeterY(result, FreeImage_GetDotsPerMeterY(source));
}

}  // namespace

Decision Decide(FIBITMAP* image, double angle, const ZEM_Colour* background, ZEM_Filter filter) {
  Decision decision{ZEM_ROTATE_COPY, 0, 0, false};
  if (!image) return {ZEM_REFUSE_NO_IMAGE, 0, 0, false};
  if (!(angle < 0.0 || angle > 0.0)) return decision;  // zero or NaN
  const Capability capability = CapabilityOf(image);
  if (capability == Capability::kNone) return {ZEM_REFUSE_TYPE, 0, 0, false};
  if (!std::isfinite(angle)) return {ZEM_REFUSE_INFINITE, 0, 0, false};

  const double internalAngle = angle * -1.0;  // the engine turns clockwise
  decision.turns = QuarterTurnsFor(ReduceToOneTurn(internalAngle), decision.residual);
  if (decision.residual == 0) {
    decision.path = decision.turns == 0 ? ZEM_ROTATE_COPY : ZEM_ROTATE_EXACT;
  } else if (capability != Capability::kAnyAngle) {
    decision.path = ZEM_REFUSE_NEEDS_SHEARS;
  } else if (!ShearCanvasFits(GeometryOf(image, decision.residual, decision.turns))) {
    decision.path = ZEM_REFUSE_TOO_LARGE;
  } else if (!BackgroundAvailable(image, background)) {
    decision.path = ZEM_REFUSE_NO_CLEAR_ENTRY;
  } else {
    decision.path = ZEM_ROTATE_SHEARS;
    decision.kernel = UsesKernel(image, filter);
  }
  return decision;
}

}  // namespace zem

extern "C" ZEM_RotationPath ZEM_RotationPathFor(FIBITMAP* image, double angle) {
  return zem::Decide(image, angle).path;
}

extern "C" ZEM_RotationPath ZEM_RotationPathOnBackground(FIBITMAP* image, double angle,
                                                         const ZEM_Colour* background) {
  return zem::Decide(image, angle, background).path;
}

extern "C" FIBITMAP* ZEM_RotateClassic(FIBITMAP* image, double angle) {
  return ZEM_RotateOnBackground(image, angle, nullptr);
}

extern "C" FIBITMAP* ZEM_RotateOnBackground(FIBITMAP* image, double angle, const ZEM_Colour* background) {
  ZEM_RotateOptions options{};
  options.background = background;
  return ZEM_RotateWith(image, angle, &options);
}

extern "C" FIBITMAP* ZEM_RotateWith(FIBITMAP* image, double angle, const ZEM_RotateOptions* options) {
  using namespace zem;
  const ZEM_Colour* background = options ? options->background : nullptr;
  const int threads = options && options->threads > 1 ? options->threads : 1;
  const ZEM_Filter filter = options ? options->filter : ZEM_FILTER_CLASSIC;
  const Decision decision = Decide(image, angle, background, filter);
  FIBITMAP* result = nullptr;
  switch (decision.path) {
    case ZEM_ROTATE_COPY: return FreeImage_Clone(image);
    case ZEM_ROTATE_EXACT: result = TurnExactly(image, decision.turns); break;
    case ZEM_ROTATE_SHEARS:
      result = decision.kernel ? RotateFiltered(image, decision.residual, decision.turns, filter, background, threads)
                               : RotateByShears(image, decision.residual, decision.turns, background, threads);
      break;
    default: return nullptr;
  }
  if (!result) return nullptr;
  CopyPalette(image, result);
  CopyTransparency(image, result);
  CopyProfile(image, result);
  CopyResolution(image, result);
  return result;
}
