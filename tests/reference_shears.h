// A deliberately plain model of the three-shear rotation: every pixel goes
// through one loop with its bounds tested one by one, every fill is a pixel
// loop, and every row is found with FreeImage_GetScanLine. The engine must
// give the same bytes.
#ifndef ZEM_TESTS_REFERENCE_SHEARS_H
#define ZEM_TESTS_REFERENCE_SHEARS_H

#include <FreeImage.h>

namespace reference {

void ShearRow(FIBITMAP* source, FIBITMAP* destination, int row, int offset, int weight,
              int background, int toBilevel);
void ShearColumn(FIBITMAP* source, FIBITMAP* destination, int column, int offset, int weight,
                 int background);

// Residual angle in the engine's sense (clockwise positive), as
// zem::RotateByShears takes it; nullptr when an allocation fails. A 32-bit
// picture with varying alpha is premultiplied, sheared on a background of
// 0 and divided back.
FIBITMAP* RotateByShears(FIBITMAP* image, double angle);

// The three shears alone, on the given background byte.
FIBITMAP* RotateByShearsOn(FIBITMAP* image, double angle, int background);

}  // namespace reference

#endif
