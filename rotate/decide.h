// What the engine does with a picture and an angle: the one place that
// decides, which every public call asks.
//
// The public calls take degrees counter-clockwise as displayed. Inside the
// engine every angle and every quarter turn counts clockwise as displayed:
// Decide negates the caller's angle once, and no other step sees it.
#ifndef ZEM_ROTATE_DECIDE_H
#define ZEM_ROTATE_DECIDE_H

#include <FreeImage.h>

#include "zem_rotate.h"

namespace zem {

// The path for `image` turned by the caller's `angle` on `background` (null
// for the picture's own), and for the turning paths the quarter turns (0 to
// 3) and the residual angle in (-45, 45] or (315, 360] that the shears are
// left with (0 for none). `kernel` tells whether the shears use the
// filter's kernel (filtered_shears.h).
struct Decision {
  ZEM_RotationPath path;
  int turns;
  double residual;
  bool kernel;
};
Decision Decide(FIBITMAP* image, double angle, const ZEM_Colour* background = nullptr,
                ZEM_Filter filter = ZEM_FILTER_CLASSIC);

// Whether the turn is made by the classic shears (no kernel): the turns
// that can be made a run of rows at a time.
inline bool ByClassicShears(const Decision& decision) { return decision.path == ZEM_ROTATE_SHEARS && !decision.kernel; }

// Whether the turn trades width and height: an odd number of quarter
// turns.
inline bool SidesExchange(const Decision& decision) { return decision.turns % 2 == 1; }

// The status of a turn that takes `path`: ZEM_STATUS_OK for the paths that
// make an image, the refusal's own for the others.
inline ZEM_Status StatusOf(ZEM_RotationPath path) {
  switch (path) {
    case ZEM_ROTATE_COPY:
    case ZEM_ROTATE_EXACT:
    case ZEM_ROTATE_SHEARS: return ZEM_STATUS_OK;
    case ZEM_REFUSE_TYPE: return ZEM_STATUS_TYPE;
    case ZEM_REFUSE_NEEDS_SHEARS: return ZEM_STATUS_NEEDS_SHEARS;
    case ZEM_REFUSE_INFINITE: return ZEM_STATUS_INFINITE;
    case ZEM_REFUSE_TOO_LARGE: return ZEM_STATUS_TOO_LARGE;
    case ZEM_REFUSE_NO_CLEAR_ENTRY: return ZEM_STATUS_NO_CLEAR_ENTRY;
    default: return ZEM_STATUS_BAD_ARGUMENT;  // no image
  }
}

// The choices of a ZEM_RotateOptions, NULL being every default; threads
// at least 1.
struct Choices {
  const ZEM_Colour* background;
  int threads;
  ZEM_Filter filter;
};
inline Choices ChoicesOf(const ZEM_RotateOptions* options) {
  if (!options) return {nullptr, 1, ZEM_FILTER_CLASSIC};
  return {options->background, options->threads > 1 ? options->threads : 1, options->filter};
}

}  // namespace zem

#endif
