// One picture made ready for the engine and turned.
#ifndef ZEM_CLI_TURN_PAGE_H
#define ZEM_CLI_TURN_PAGE_H

#include <FreeImage.h>

#include <string>

// Turns `picture` by `angle` degrees (counter-clockwise) as the program
// does: a 4- or 16-bit bitmap widened first, a camera picture shown as its
// EXIF orientation says it was seen, and the picture's metadata carried to
// the result (which has no orientation left to apply). `picture` is only
// read. Returns the new result, or nullptr with `reason` set.
FIBITMAP* TurnPicture(FIBITMAP* picture, double angle, std::string& reason);

#endif
