// Where each row and column of the three classic shears goes: the shift
// tables the passes use, and that a window of the result is sized by.
//
//   FirstShifts    pass 1, one per row of the (quarter-turned) input
//   ColumnShifts   pass 2, one per column of the first pass's image
//   LastShifts     pass 3, one per row of the second pass's image
#ifndef ZEM_ROTATE_SHEAR_SHIFTS_H
#define ZEM_ROTATE_SHEAR_SHIFTS_H

#include "shear_geometry.h"

#include <memory>

namespace zem {

// Pass 1: row y moves right by tangent x (y + 0.5), or the mirror of that,
// (y - H + 0.5) x tangent, for a negative tangent, into FirstWidth columns.
// `wholePixels` rounds every shift to a whole pixel (SplitShift). Null when
// the table cannot be held.
std::unique_ptr<Shift[]> FirstShifts(const ShearGeometry& geometry, bool wholePixels);

// Pass 2: column x of the first pass's image moves up by (W - 1 - x) x sine
// for a positive sine, carried from column to column by repeated
// subtraction. Null when the table cannot be held.
std::unique_ptr<Shift[]> ColumnShifts(const ShearGeometry& geometry, bool wholePixels);

// Pass 3: row y of `height` moves right by tangent x y, less (W - 1) x
// tangent x sine, carried from row to row by repeated addition. Null when
// the table cannot be held.
std::unique_ptr<Shift[]> LastShifts(const ShearGeometry& geometry, long long height, bool wholePixels);

}  // namespace zem

#endif
