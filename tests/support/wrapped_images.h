// For binaries linked with the library's image constructors and
// FreeImage_Unload wrapped (ld --wrap=...): the library's own functions,
// which the __wrap_ versions defined by such a binary call through.
#ifndef ZEM_TESTS_WRAPPED_IMAGES_H
#define ZEM_TESTS_WRAPPED_IMAGES_H

#include <FreeImage.h>

extern "C" {
FIBITMAP* __real_FreeImage_Allocate(int, int, int, unsigned, unsigned, unsigned);
FIBITMAP* __real_FreeImage_AllocateT(FREE_IMAGE_TYPE, int, int, int, unsigned, unsigned, unsigned);
FIBITMAP* __real_FreeImage_Clone(FIBITMAP*);
void __real_FreeImage_Unload(FIBITMAP*);
}

#endif
