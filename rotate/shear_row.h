// Row shears of the last pass: a row moved sideways by offset + weight/256
// pixels.
//
// Source pixel x goes to destination pixel x + offset, keeping 256 - weight
// of itself and passing weight/256 to the pixel on its right. The run is
// blended with the background at both ends, as if the background went on
// outside the picture: pixel offset holds source pixel 0 blended with the
// background, pixel offset + width the background blended with the last
// source pixel; the pixels before and after those are background.
#ifndef ZEM_ROTATE_SHEAR_ROW_H
#define ZEM_ROTATE_SHEAR_ROW_H

#include <FreeImage.h>

#include "background.h"
#include "samples.h"

namespace zem {

// What a shear writes outside its run: a run of `runLength` pixels placed at
// `offset` in a row or column of `length` pixels is blended with the
// background at both ends. Calls fill(from, to) for the background pixels
// before the run (0 .. offset - 1) and after its blended edge, and edge(at)
// for the pixel just after the run (the background blended with the run's
// last pixel), each only where it lies inside 0 .. length - 1.
template <class Fill, class Edge>
void FinishOutsideRun(long long runLength, long long offset, long long length, Fill fill, Edge edge) {
  if (offset > 0) fill(0LL, offset < length ? offset : length);
  const long long end = runLength + offset;
  if (end >= 0 && end < length) edge(end);
  if (end + 1 < length) fill(end + 1 > 0 ? end + 1 : 0LL, length);
}

// The shear of the first `sourceWidth` pixels of stored row `row` of
// `image` into the whole of the same row, any type that shears but 1 bit.
// When sourceWidth exceeds the image's width, the pixels past it come from
// `beyond`. `scratch` holds sourceWidth pixels.
void ShearRowInPlace(FIBITMAP* image, int row, int sourceWidth, int offset, int weight, const Background& background,
                     BYTE* scratch, const BYTE* beyond = nullptr);

// The shear of `width` grey levels (255 light, 0 dark) into stored row `row`
// of the 1-bit `destination`, thresholded: 128 and above gets
// oneBit.lightBit, below it the other bit, and every pixel outside the run
// and its blended edge gets oneBit.fillBit.
void ShearRowToBits(const BYTE* levels, int width, FIBITMAP* destination, int row, int offset, int weight,
                    BYTE background, const OneBitFill& oneBit);

}  // namespace zem

#endif
