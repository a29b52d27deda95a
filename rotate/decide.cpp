// Decide: the one place that says what the engine does with a picture and
// an angle.
#include "decide.h"

#include "background.h"
#include "filtered_shears.h"
#include "samples.h"
#include "shear_geometry.h"

#include <cmath>

namespace zem {
namespace {

// Brings an angle into [0, 360). A negative angle so close to zero that
// adding 360 rounds to 360 comes out as exactly 360.
double ReduceToOneTurn(double angle) {
  double reduced = std::fmod(angle, 360.0);
  if (reduced < 0) reduced += 360.0;
  return reduced;
}

// The quarter turns for a reduced angle, and the residual they
// leave. Each interval is closed at its upper bound; (315, 360] is sheared
// as is, the same turn as angle - 360.
int QuarterTurnsFor(double reduced, double& residual) {
  residual = reduced;
  if (reduced <= 45 || reduced > 315) return 0;
  const int turns = reduced <= 135 ? 1 : reduced <= 225 ? 2 : 3;
  residual = reduced - 90.0 * turns;
  return turns;
}

}  // namespace

Decision Decide(FIBITMAP* image, double angle, const ZEM_Colour* background, ZEM_Filter filter) {
  Decision decision{ZEM_ROTATE_COPY, 0, 0, false};
  if (!image) return {ZEM_REFUSE_NO_IMAGE, 0, 0, false};
  if (!(angle < 0.0 || angle > 0.0)) return decision;  // zero or NaN
  const Capability capability = CapabilityOf(image);
  if (capability == Capability::kNone) return {ZEM_REFUSE_TYPE, 0, 0, false};
  if (!std::isfinite(angle)) return {ZEM_REFUSE_INFINITE, 0, 0, false};

  const double clockwise = angle * -1.0;
  decision.turns = QuarterTurnsFor(ReduceToOneTurn(clockwise), decision.residual);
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
