// The background colour option.
#ifndef ZEM_CLI_COLOUR_H
#define ZEM_CLI_COLOUR_H

// Red, green, blue and alpha, 0 to 255 each; alpha 0 is transparent.
struct Colour {
  unsigned char red, green, blue, alpha;
};

// Reads "#rrggbb", "#rrggbbaa" (hexadecimal, either case), "white", "black"
// or "none" (transparent). False for anything else.
bool ParseColour(const char* text, Colour& colour);

#endif
