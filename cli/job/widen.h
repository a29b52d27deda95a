// Pictures changed in depth or colour before they are turned: 4-bit and
// 16-bit (555 or 565) bitmaps, which the engine does not turn, widened to
// depths that it does; palette pictures made full colour on request; and
// see-through pictures flattened for formats that cannot keep
// transparency. Each keeps the picture's profile, metadata and resolution.
#ifndef ZEM_CLI_WIDEN_H
#define ZEM_CLI_WIDEN_H

#include "image/image.h"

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

// A 1-, 4- or 8-bit picture as 24 bits, or as 32 bits when its
// transparency table makes an entry less than opaque, so that the engine
// blends it rather than moving whole pixels. A new image; none when memory
// runs out.
Image InFullColour(FIBITMAP* image);

// A 32-bit bitmap without its fourth byte (for a picture that has no
// transparency). A new image; none when memory runs out.
Image WithoutAlpha(FIBITMAP* image);

// `image` composited over the opaque colour `red`, `green`, `blue`: a
// 32-bit bitmap as 24 bits, each channel (c x a + background x (255 - a))
// / 255 rounded; a palette picture keeps its depth and pixels, its
// palette's entries composited by their transparency and its
// transparency table dropped. A new image; none when memory runs out.
Image Flattened(FIBITMAP* image, BYTE red, BYTE green, BYTE blue);

#endif
