// A picture read by the program compared with the one the image library
// reads from the same file.
#ifndef ZEM_TESTS_SAME_PICTURE_H
#define ZEM_TESTS_SAME_PICTURE_H

#include <FreeImage.h>

namespace fixtures {

// Expects `ours` to be `theirs` in every respect a reader gives: type,
// depth, size, layout, masks, palette, transparency, background colour,
// resolution, ICC profile, metadata and every row's bytes.
void ExpectSamePicture(FIBITMAP* ours, FIBITMAP* theirs);

}  // namespace fixtures

#endif
