// Pictures whose pixels the program allocates itself: the image library
// clears every picture it makes, on the calling thread, which for a large
// one costs more than decoding it on every core. These are fresh pages of
// the system's, zero as the library's cleared ones are, but not touched
// until the threads that fill the rows write them, and on huge pages where
// the system has them.
#ifndef ZEM_CLI_PICTURE_MEMORY_H
#define ZEM_CLI_PICTURE_MEMORY_H

#include "image/image.h"

#include <FreeImage.h>

// The picture FreeImage_AllocateT(type, width, height, bpp, masks) makes,
// every byte zero: of a few MB or more, in memory of the program's own,
// untouched; smaller, the library's own. Released, pixels and all, by
// ReleasePicture (and so by Image). Null when memory runs out or the
// library would not take the size.
Image UntouchedPicture(FREE_IMAGE_TYPE type, unsigned width, unsigned height, unsigned bpp, unsigned red_mask,
                       unsigned green_mask, unsigned blue_mask);

#endif
