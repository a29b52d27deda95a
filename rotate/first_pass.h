// The first two passes of the shears: the first pass (rows moved right)
// made a band of columns at a time inside the second (columns moved up).
#ifndef ZEM_ROTATE_FIRST_PASS_H
#define ZEM_ROTATE_FIRST_PASS_H

#include <FreeImage.h>

#include "samples.h"
#include "shear_geometry.h"

namespace zem {

// The first pass as the second asks for it: row y of `image` turned by
// `turns` quarter turns (0 to 3), width x height pixels, sheared right by
// rowShifts[y], into as many columns as the column pass reads. A 1-bit
// input is sheared as grey levels (light 255, dark 0); `layout` is then
// one byte sample.
struct FirstShear {
  FIBITMAP* image;
  int turns;
  long long width, height;
  bool oneBit;
  bool lowIsLight;
  bool premultiplied;  // colours premultiplied before shearing
  SampleLayout layout;
  const Shift* rowShifts;
  Background background;
};

// Columns from .. to - 1 of the second pass, column x of the first pass's
// image moved up by columnShifts[x], a band of bandWidth columns (at most
// kMaxBand) at a time, without that image: each band makes its own columns
// of each of its rows from the input as it reads them, in a few KB. Column
// `origin` (at most `from`) of the second pass goes to column 0 of
// `destination`, which reaches column to - 1, and stored row firstRow to
// its row 0: the destination holds as many of the second pass's rows as it
// is high. The bands are handed out to `threads` threads (0 or 1: the
// caller's alone); what a column gets does not depend on the band it is
// made in. False when that memory cannot be had.
bool ShearFirstShearColumns(const FirstShear& first, FIBITMAP* destination, long long firstRow, long long origin,
                            long long from, long long to, const Shift* columnShifts, int bandWidth, int threads = 1);

// The bytes one band of `count` columns keeps while it runs (its rows of
// the first pass, the source pixels it reads, its window of blended rows),
// for a picture of `first`'s layout and turns whose band offsets spread
// over at most `spread` rows.
unsigned long long BandWorkingBytes(const FirstShear& first, int count, long long spread);

}  // namespace zem

#endif
