// The resampling kernels of the filtered shears. A shear moves each row or
// column by a fraction of a pixel; the kernel says how much of each source
// sample near the new position an output sample takes.
//
//   KernelRadius   how far the kernel reaches, in pixels
//   ShiftWeights   the weights of one row or column's fractional shift
#ifndef ZEM_ROTATE_KERNELS_H
#define ZEM_ROTATE_KERNELS_H

#include "zem_rotate.h"

namespace zem {

// Notes:
//  1. ZEM_FILTER_CUBIC: Keys' cubic convolution with a = -0.5 (radius 2).
//  2. ZEM_FILTER_LANCZOS3: sinc(x) sinc(x / 3) for |x| < 3 (radius 3).
//  3. ZEM_FILTER_BEST: sinc(x) sinc(x / 8) for |x| < 8 (radius 8), the
//     sharpest: nearly the whole band up to half the sampling rate passes.
//  4. ZEM_FILTER_CLASSIC has no kernel here (radius 0): the classic shears
//     blend two neighbours in 256ths of a pixel.
int KernelRadius(ZEM_Filter filter);

// The 2 x radius weights of an output sample whose position in the source
// is b + fraction (b a whole pixel, fraction in [0, 1)): weights[i] is what
// source sample b + 1 - radius + i gives. They add up to 1, so that a flat
// area stays flat. Computed in double, rounded to float once.
void ShiftWeights(ZEM_Filter filter, double fraction, float* weights);

}  // namespace zem

#endif
