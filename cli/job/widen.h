// 4-bit and 16-bit (555 or 565) bitmaps, which the engine does not turn,
// widened to depths that it does.
#ifndef ZEM_CLI_WIDEN_H
#define ZEM_CLI_WIDEN_H

#include "job/image.h"

#include <FreeImage.h>

// True for a 4-bit or 16-bit bitmap (not 16-bit samples of another type).
bool NeedsWidening(FIBITMAP* image);

// `image` as 8 bits (from 4: the palette and transparency table kept, a
// 16-level grey picture as 8-bit grey) or as 24 bits (from 16), with its
// colour profile, metadata and resolution. A new image; none when memory
// runs out.
Image Widened(FIBITMAP* image);

// A 24-bit bitmap as 32 bits with every alpha 255, so that a see-through
// background can be given to its corners; its profile, metadata and
// resolution kept. A new image; none when memory runs out.
Image WithOpaqueAlpha(FIBITMAP* image);

#endif
