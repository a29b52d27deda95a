// The background colour option.
#ifndef ZEM_CLI_COLOUR_H
#define ZEM_CLI_COLOUR_H

#include "zem_rotate.h"

// Red, green, blue and alpha, 0 to 255 each; alpha 0 is transparent. The
// engine's own type, which the background option is handed to.
using Colour = ZEM_Colour;

// Reads "#rrggbb", "#rrggbbaa" (hexadecimal, either case), "white", "black"
// or "none" (transparent). False for anything else.
bool ParseColour(const char* text, Colour& colour);

#endif
