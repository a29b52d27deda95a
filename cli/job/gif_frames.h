// An animation's frames composed as shown, made into the frames of a GIF
// that shows them: each a full-screen palette picture of its own colours.
#ifndef ZEM_CLI_GIF_FRAMES_H
#define ZEM_CLI_GIF_FRAMES_H

#include "image/image.h"

#include "zem_rotate.h"

#include <FreeImage.h>

// A 32-bit composed frame as an 8-bit palette picture of the colours it
// shows, with `also` among them when given (first), and a see-through entry
// when `clear` asks or its alpha is below 128 somewhere (where its pixels
// then take it). The colours are kept exactly when they fit in 256 entries;
// otherwise the shown colours are the closest the image library's colour
// quantization chooses to leave room for the others. Its profile, metadata
// and resolution are kept. None when memory runs out.
Image PaletteFrame(FIBITMAP* composed, bool clear, const RGBQUAD* also);

// Makes `composed`, every frame of a GIF composed as shown (32 bits each),
// into palette frames that a GIF shows as they are, `stored` being the
// GIF's frames as stored. When they are to be turned with `corners`, every
// frame's palette holds the colour the corners take, the same in every
// frame: `background` (see-through when its alpha is 0) when given, else
// see-through when the animation shows or stores anything see-through, and
// white otherwise. Each frame is cleared away once shown ("background")
// when the frame after it (the first, after the last) has a see-through
// entry, and left in place ("none") otherwise; the first gets the loop
// count of the stored first frame. Each keeps its delay. False when memory
// runs out.
bool MakeGifFrames(Pages& composed, const Pages& stored, const ZEM_Colour* background, bool corners);

#endif
