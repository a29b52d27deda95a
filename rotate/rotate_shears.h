// Three-shear rotation (Paeth) by a residual angle.
#ifndef ZEM_ROTATE_ROTATE_SHEARS_H
#define ZEM_ROTATE_ROTATE_SHEARS_H

#include <FreeImage.h>

#include "zem_rotate.h"

namespace zem {

// Three-shear rotation by `angle` in (-45, 45] or (315, 360], never 0, of
// `image` turned by `turns` quarter turns first (0 to 3), without ever
// making the turned image (its pixels are turned a small tile at a time as
// the first pass reads them). Returns a new image of the source's type and
// depth on a canvas that holds the whole turned picture, or nullptr when an
// allocation fails or the canvas would be too large (refused before any
// allocation). Sets no palette, transparency or resolution on the result;
// the source's capability is kAnyAngle. The corners are of `background`
// (see BackdropOf), which BackgroundAvailable must allow. The passes split
// their bands of columns and runs of rows over `threads` threads (0 or 1:
// the caller's alone); the bytes are the same for any count.
FIBITMAP* RotateByShears(FIBITMAP* image, double angle, int turns = 0, const ZEM_Colour* background = nullptr,
                         int threads = 1);

// The most bytes RotateByShears(image, angle, turns, background, threads)
// holds at once besides the source: its images' pixel blocks and palettes,
// its shifts and working buffers (each thread's own).
unsigned long long ShearBytes(FIBITMAP* image, double angle, int turns, int threads);

}  // namespace zem

#endif
