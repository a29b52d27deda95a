// The background colour option.
#ifndef ZEM_CLI_COLOUR_H
#define ZEM_CLI_COLOUR_H

#include "zem_rotate.h"

// Red, green, blue and alpha, 0 to 255 each; alpha 0 is transparent. The
// engine's own type, which the background option is handed to.
using Colour = ZEM_Colour;

// Reads a colour as CSS writes it, in either case and with blanks around:
//   - a CSS colour name ("red", "rebeccapurple", "grey" or "gray" ...);
//   - "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" in hexadecimal;
//   - "rgb(r, g, b)" and "rgba(r, g, b, a)", either name with three or four
//     values, also as "rgb(r g b / a)": r, g and b from 0 to 255, a from 0
//     (transparent) to 1 (opaque) as in CSS, each also a percentage
//     ("50%"); fractions are rounded to the nearest step of 255;
//   - "none" or "transparent": transparent black (0, 0, 0, 0).
// Colours without alpha are opaque. False for anything else, values out of
// range among them (an alpha of 128 is refused, not taken as 128/255).
bool ParseColour(const char* text, Colour& colour);

// What ParseColour accepts, for the message that refuses a colour.
extern const char kColourForms[];

#endif
