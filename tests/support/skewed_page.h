// A page of made-up "words" (dark bars) on lines turned by a known angle,
// drawn directly at that angle, for the skew finder's tests.
#ifndef ZEM_TESTS_SKEWED_PAGE_H
#define ZEM_TESTS_SKEWED_PAGE_H

#include "support/fixtures.h"

namespace fixtures {

// An 8-bit grey page (grey ramp palette) `width` x `height`, white paper,
// whose lines of words run `angle` degrees counter-clockwise as displayed:
// the angle that straightens it is -angle. The turned page lies wholly
// inside the picture. Pixels at a word's edge take the part of them that
// the word covers, as a scanner would give them.
// `columns` of 2 puts two columns side by side whose lines lie at
// different heights. With `letters`, words have ascenders and, fewer,
// descenders (strokes above and below their middle band), so that the
// page shows which way is up; without, it does not.
Image SkewedPage(int width, int height, double angle, int columns = 1, bool letters = false);

// The same page as another kind of picture: 1 bit (thresholded at half
// grey), 24 or 32 bits (the paper tinted), or an 8-bit colour palette.
Image AsBilevel(FIBITMAP* grey);
Image AsColour(FIBITMAP* grey, unsigned bpp);
Image AsColourPalette(FIBITMAP* grey);

}  // namespace fixtures

#endif
