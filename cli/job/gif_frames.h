// An animation's frames composed as shown, made into the frames of a GIF
// that shows them: each a full-screen palette picture of its own colours.
#ifndef ZEM_CLI_GIF_FRAMES_H
#define ZEM_CLI_GIF_FRAMES_H

#include "image/image.h"

#include <FreeImage.h>

// A 32-bit composed frame as an 8-bit palette picture: its colours kept
// exactly when they are 256 at most (a see-through entry counted among
// them), otherwise the closest 255 or 256 the image library's colour
// quantization chooses. It has a see-through entry when `seeThrough` asks
// or its alpha is below 128 somewhere, where its pixels then take it. Its
// profile, metadata and resolution are kept. None when memory runs out.
Image PaletteFrame(FIBITMAP* composed, bool seeThrough);

// Makes `composed`, every frame of a GIF composed as shown (32 bits each),
// into palette frames that a GIF shows as they are, `stored` being the
// GIF's frames as stored. Each frame has a see-through entry where it
// shows see-through pixels or its stored frame has one (so that a turn's
// corners are as they would be for that frame alone); each is cleared
// away once shown ("background") when the frame after it (the first,
// after the last) has a see-through entry, and left in place ("none")
// otherwise; the first gets the loop count of the stored first frame.
// Each keeps its delay. False when memory runs out.
bool MakeGifFrames(Pages& composed, const Pages& stored);

#endif
