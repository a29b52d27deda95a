// Metadata tags set on a picture through the image library.
#ifndef ZEM_CLI_IMAGE_TAG_H
#define ZEM_CLI_IMAGE_TAG_H

#include <FreeImage.h>

// Sets tag `key` (and its TIFF number `id`, when given) of `model` to
// `count` values of `type` at `value`; false when the library could not
// make or take it.
bool SetTag(FIBITMAP* picture, FREE_IMAGE_MDMODEL model, const char* key, FREE_IMAGE_MDTYPE type, DWORD count,
            const void* value, WORD id = 0);

#endif
