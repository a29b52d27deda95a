// One picture made ready for the engine and turned.
#ifndef ZEM_CLI_TURN_PAGE_H
#define ZEM_CLI_TURN_PAGE_H

#include <FreeImage.h>

#include <string>

#include "text/colour.h"
#include "tiff/tiff_compression.h"

// How a picture is turned, and what it is written as.
struct Turn {
  double angle;              // degrees, counter-clockwise
  const Colour* background;  // the corners' colour, or null for the picture's own
  FREE_IMAGE_FORMAT format;  // of the output, which must be able to store the result
  int threads = 1;           // threads the engine may use
  ZEM_Filter filter = ZEM_FILTER_CLASSIC;
  TiffCompression compression = TiffCompression::kDefault;  // of a TIFF output
};

// Turns `picture` as the program does: a 4- or 16-bit bitmap widened first,
// a camera picture shown as its EXIF orientation says it was seen, and the
// picture's metadata carried to the result (which has no orientation left
// to apply). Before it is rotated, the picture is checked against what the
// output format can store. `picture` is only read. Returns the new result,
// or nullptr with `reason` set.
FIBITMAP* TurnPicture(FIBITMAP* picture, const Turn& turn, std::string& reason);

#endif
