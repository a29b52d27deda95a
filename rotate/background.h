// What is light and what is background in a picture: the rules the shears
// fill and threshold by, decided once for every pass.
#ifndef ZEM_ROTATE_BACKGROUND_H
#define ZEM_ROTATE_BACKGROUND_H

#include <FreeImage.h>

#include "samples.h"
#include "zem_rotate.h"

namespace zem {

// The bit that stands for the lighter of a 1-bit picture's two colours: 0
// for FIC_MINISWHITE, 1 for FIC_MINISBLACK, and otherwise the entry with the
// larger red + green + blue (entry 1 on a tie). When the transparency table
// makes exactly one entry fully transparent, that entry is the light one:
// the background, corners and fills are made of it.
int LightBitOf(FIBITMAP* image);

// Whether low values are the light ones: a 1-bit picture whose light bit is
// 0, or an 8-bit picture whose bytes are darkness (FIC_MINISWHITE). Never
// for deeper pictures (the library would look through every pixel of a
// 32-bit picture for its colour type).
bool LowIsLight(FIBITMAP* image);

// Whether an 8-bit picture's indices are moved by whole pixels only, never
// blended: a colour palette, or a transparency table with an entry below 255.
bool MovesByWholePixels(FIBITMAP* image);

// How the grey levels of a 1-bit picture's shears become its result's bits:
// the bit a light level gets, and the bit every pixel outside the run and
// its blended edge gets.
struct OneBitFill {
  int lightBit;
  int fillBit;
};

// How one rotation meets its background, decided once for every pass: the
// background's samples, whether the picture is sheared alpha-weighted, and
// for a 1-bit picture its light and fill bits.
//   - `colour` null: the picture's own: for an 8-bit picture the lowest
//     fully transparent palette index, or else the index nearest to white
//     (the largest red + green + blue, ties going to the highest index);
//     transparent for a picture with varying alpha; 255 for every other
//     (the light bit's grey level for 1 bit).
//   - 1 bit: the bit of the nearer of its two colours (the squared distance
//     in red, green and blue, the lower entry on a tie), or for alpha 0 the
//     fully transparent entry; the grey passes use 255 or 0 for it.
//   - 8 bits: the nearest palette entry, or for alpha 0 the lowest fully
//     transparent one.
//   - 24 bits: the colour (alpha cannot be held).
//   - Pictures with an alpha channel: the colour and alpha, alpha-weighted
//     when the picture's alpha varies or the colour's is below 255 (unless
//     the picture's alpha is unused, 0 everywhere), the background then
//     premultiplied too.
//   - Other samples: the colour scaled to the type's range (255 to 65535 or
//     1.0), one-channel types taking the mean of red, green and blue.
struct Backdrop {
  Background background;
  bool premultiplied;
  OneBitFill oneBit;
};
Backdrop BackdropOf(FIBITMAP* image, const SampleLayout& layout, const ZEM_Colour* colour);

// False only when `colour` is transparent (alpha 0) and `image` is a
// palette picture with no fully transparent entry to make it of.
bool BackgroundAvailable(FIBITMAP* image, const ZEM_Colour* colour);

}  // namespace zem

#endif
