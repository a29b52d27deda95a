// Left-right mirror of a picture of any depth and sample type.
#ifndef ZEM_CLI_MIRROR_H
#define ZEM_CLI_MIRROR_H

#include <FreeImage.h>

// A copy of `image` with every row reversed (pixel x goes to W - 1 - x):
// pixels moved, never changed; palette, transparency, profile, metadata and
// resolution as the copy carries them. nullptr when memory runs out.
FIBITMAP* MirroredLeftRight(FIBITMAP* image);

#endif
