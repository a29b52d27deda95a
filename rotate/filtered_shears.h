// Three-shear rotation with a resampling kernel, centred exactly.
//
//   UsesKernel      whether a picture is turned with the kernel it is given
//   RotateFiltered  the turn itself
//   FilteredBytes   the memory it holds
#ifndef ZEM_ROTATE_FILTERED_SHEARS_H
#define ZEM_ROTATE_FILTERED_SHEARS_H

#include "zem_rotate.h"

#include <FreeImage.h>

namespace zem {

struct FilterRow;

// Whether `filter` applies to `image`: a filter with a kernel, on a
// picture of continuous tones (grey, colour, and every deeper sample type).
// 1-bit pictures and 8-bit pictures moved by whole pixels keep the classic
// shears.
bool UsesKernel(FIBITMAP* image, ZEM_Filter filter);

// Notes:
//  1. Turns `image` by `angle` degrees clockwise as displayed, in (-45, 45]
//     or (315, 360] and never 0, after `turns` exact quarter turns
//     clockwise; the canvas is that of the classic shears.
//  2. Each shear moves a row or column by a fraction of a pixel with the
//     kernel of `filter` (filter_table.h), any number of taps, the picture's edges meeting the
//     background as if it went on outside. The shears are centred: the
//     centre of the canvas is the turned centre of the source, so a turn
//     and its inverse give the picture back in place.
//  3. The intermediate images keep the sums unrounded (MidOf: 64ths for
//     8-bit samples, float or double otherwise); the last pass rounds to
//     the sample type and clamps integer samples to its range, so no
//     ringing passes 0 or the type's largest value; floating-point samples
//     are not clamped. Pictures with varying alpha are sheared on
//     premultiplied colours, as the classic shears are.
//  4. The passes hand out runs of rows to `threads` threads; the bytes are
//     the same for any number.
//  5. Memory: the quarter-turned source when `turns` is not 0, both
//     intermediates of the shears, then the second and the result (of the
//     picture's type). Returns nullptr when any cannot be had.
FIBITMAP* RotateFiltered(FIBITMAP* image, double angle, int turns, const FilterRow& filter,
                         const ZEM_Colour* background, int threads);

// The most bytes RotateFiltered with these arguments holds at once besides
// the source: its images (as note 5 says) exactly, and a bound for each
// thread's line buffers.
unsigned long long FilteredBytes(FIBITMAP* image, double angle, int turns, const FilterRow& filter, int threads);

}  // namespace zem

#endif
