// Pictures whose pixels the program allocates itself: the image library
// clears every picture it makes, on the calling thread, which for a large
// one costs more than decoding it on every core. These are left as the
// system gives them, for the threads that fill the rows to touch first, on
// huge pages where the system has them.
#ifndef ZEM_CLI_PICTURE_MEMORY_H
#define ZEM_CLI_PICTURE_MEMORY_H

#include "image/image.h"

#include <FreeImage.h>

// The picture FreeImage_AllocateT(type, width, height, bpp, masks) makes,
// but with rows of undefined bytes: whoever fills it writes every byte of
// every row, up to its pitch (ClearRowEnd helps). Released, pixels and
// all, by ReleasePicture (and so by Image). Null when memory runs out or
// the library would not take the size.
Image UnclearedPicture(FREE_IMAGE_TYPE type, unsigned width, unsigned height, unsigned bpp, unsigned red_mask,
                       unsigned green_mask, unsigned blue_mask);

// Clears the bytes of `picture`'s scan line `line` from `written` to its
// pitch: what the library's own pictures hold there.
void ClearRowEnd(FIBITMAP* picture, unsigned line, unsigned written);

#endif
