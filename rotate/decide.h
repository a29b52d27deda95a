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

}  // namespace zem

#endif
