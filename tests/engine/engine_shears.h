// The engine's own row and column shears, the ones the rotation runs, as
// calls on whole images, so that tests can set them against the plain model
// and worked examples.
#ifndef ZEM_TESTS_ENGINE_SHEARS_H
#define ZEM_TESTS_ENGINE_SHEARS_H

#include <FreeImage.h>

#include "background.h"
#include "samples.h"
#include "shear_geometry.h"

namespace engine_shears {

// Stored row `row` of `source` sheared into the same row of `destination`
// (same type and depth, any width) by the last pass's in-place shear: the
// row is first copied into the destination's row (its pixels past the
// destination's width given as those beyond it).
void ShearRow(FIBITMAP* source, FIBITMAP* destination, int row, int offset, int weight,
              const zem::Background& background);

// Stored row `row` of the 8-bit grey levels `source` sheared into the same
// row of the 1-bit `destination`, thresholded by `oneBit`.
void ShearRowToBits(FIBITMAP* source, FIBITMAP* destination, int row, int offset, int weight, BYTE background,
                    const zem::OneBitFill& oneBit);

// Columns firstColumn .. firstColumn + count - 1 (count at most 256) of
// `source` sheared into the same columns of `destination`, column
// firstColumn + i moved up by shifts[i], as one band of the second pass.
// Any type that shears but 1 bit; false when memory runs out.
bool ShearColumns(FIBITMAP* source, FIBITMAP* destination, int firstColumn, int count, const zem::Shift* shifts,
                  const zem::Background& background);

}  // namespace engine_shears

#endif
