// The resampling kernels of the filtered shears. A shear moves each row or
// column by a fraction of a pixel; the kernel says how much of each source
// sample near the new position an output sample takes. Which filter uses
// which kernel, and how far it reaches, is filter_table.h's.
//
//   KeysCubic, Lanczos3, Lanczos8  the kernels, at x pixels from the sample
//   ShiftWeights                   the weights of one line's fractional shift
#ifndef ZEM_ROTATE_KERNELS_H
#define ZEM_ROTATE_KERNELS_H

namespace zem {

struct FilterRow;

// Keys' cubic convolution with a = -0.5: 0 from |x| = 2 on.
double KeysCubic(double x);
// sinc(x) sinc(x / 3): 0 from |x| = 3 on.
double Lanczos3(double x);
// sinc(x) sinc(x / 8): 0 from |x| = 8 on. The sharpest: nearly the whole
// band up to half the sampling rate passes.
double Lanczos8(double x);

// The 2 x radius weights of an output sample whose position in the source
// is b + fraction (b a whole pixel, fraction in [0, 1)), for a filter with
// a kernel: weights[i] is what source sample b + 1 - radius + i gives.
// They add up to 1, so that a flat area stays flat. Computed in double,
// rounded to float once.
void ShiftWeights(const FilterRow& filter, double fraction, float* weights);

}  // namespace zem

#endif
