// A page's lines as the skew finder finds them, for the calls that need
// more than the angle.
#ifndef ZEM_ROTATE_SKEW_LINES_H
#define ZEM_ROTATE_SKEW_LINES_H

#include "skew_profile.h"
#include "zem_rotate.h"

#include <FreeImage.h>

namespace zem {

struct PageLines {
  double lines = 0;       // the lines' direction, degrees counter-clockwise from the rows
  double angle = 0;       // the turn that lines them up with the rows or columns, within +-45
  double confidence = 0;  // the sweep's best score over its median
  InkPoints fineInk;      // the ink on the finest grid, in columns along `lines`
};

// ZEM_FindSkew's work: ZEM_SKEW_FOUND with `found` filled, or why not.
ZEM_SkewResult FindLines(FIBITMAP* image, PageLines& found);

}  // namespace zem

#endif
