// The filters the shears know, one row each: the only place that names
// them or says how far each reaches. Adding a filter is one row here, its
// kernel function (kernels.h) and its ZEM_Filter value.
//
//   FilterRowOf  the row of a ZEM_Filter
#ifndef ZEM_ROTATE_FILTER_TABLE_H
#define ZEM_ROTATE_FILTER_TABLE_H

#include "kernels.h"
#include "zem_rotate.h"

namespace zem {

// A filter: its value, the name the program takes it by, and its kernel,
// which reaches `radius` pixels each side of a sample (2 x radius taps a
// sample). A band-limited filter has no kernel: each line is shifted
// through its Fourier transform (band_limited.h), and `radius` is how far
// it counts the background past a line's ends as reaching in. The classic
// shears have neither (radius 0): they blend two neighbours in 256ths of a
// pixel.
struct FilterRow {
  ZEM_Filter id;
  const char* name;
  int radius;
  double (*kernel)(double x);
  bool bandLimited;
};

// In the order of their values, from 0.
const FilterRow kFilterTable[] = {
    {ZEM_FILTER_CLASSIC, "classic", 0, nullptr, false},    {ZEM_FILTER_CUBIC, "cubic", 2, KeysCubic, false},
    {ZEM_FILTER_LANCZOS3, "lanczos3", 3, Lanczos3, false}, {ZEM_FILTER_BEST, "best", 8, Lanczos8, false},
    {ZEM_FILTER_SINC, "sinc", 32, nullptr, true},
};
const int kFilterCount = int(sizeof kFilterTable / sizeof kFilterTable[0]);

// The row of `filter`; null for a value that is not a filter.
inline const FilterRow* FilterRowOf(ZEM_Filter filter) {
  const int index = int(filter);
  return index >= 0 && index < kFilterCount ? &kFilterTable[index] : nullptr;
}

}  // namespace zem

#endif
