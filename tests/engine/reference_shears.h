// A deliberately plain model of the three-shear rotation: every pixel goes
// through one loop with its bounds tested one by one, every fill is a pixel
// loop, and every row is found with FreeImage_GetScanLine. The engine must
// give the same bytes.
#ifndef ZEM_TESTS_REFERENCE_SHEARS_H
#define ZEM_TESTS_REFERENCE_SHEARS_H

#include <FreeImage.h>

namespace reference {

// `background` is the value of every sample of a background pixel: a byte
// for bitmaps, any value of the type for other samples.
void ShearRow(FIBITMAP* source, FIBITMAP* destination, int row, int offset, int weight, double background,
              int toOneBit);
void ShearColumn(FIBITMAP* source, FIBITMAP* destination, int column, int offset, int weight, double background);

// The background ("white") of a picture's samples: the largest value of an
// integer type, 1 for floating point, 255 for bitmaps.
double WhiteOf(FIBITMAP* image);

// A residual angle, clockwise as displayed for a positive angle, as
// zem::RotateByShears takes it; nullptr when an allocation fails. A
// picture with varying alpha (32-bit, RGBA16, RGBAF) is premultiplied,
// sheared on a background of 0 and divided back.
FIBITMAP* RotateByShears(FIBITMAP* image, double angle);

// The three shears alone, on the given background sample value.
FIBITMAP* RotateByShearsOn(FIBITMAP* image, double angle, double background);

}  // namespace reference

#endif
