// One picture made ready for the engine and turned.
#ifndef ZEM_CLI_TURN_PAGE_H
#define ZEM_CLI_TURN_PAGE_H

#include <FreeImage.h>

#include <string>

#include "job/run_options.h"
#include "text/colour.h"

// How a picture is turned, and what it is written as.
struct Turn {
  double angle;              // degrees, counter-clockwise
  const Colour* background;  // the corners' colour, or null for the picture's own
  FREE_IMAGE_FORMAT format;  // of the output, which must be able to store the result
  int threads = 1;           // threads the engine may use
  ZEM_Filter filter = ZEM_FILTER_CLASSIC;
  bool straighten = false;   // turn by the page's skew, then by `angle`
  Crop crop = Crop::kNone;   // what is kept of the turned canvas
};

// Turns `picture` as the program does: a 4- or 16-bit bitmap widened first,
// a camera picture shown as its EXIF orientation says it was seen, and the
// picture's metadata carried to the result (which has no orientation left
// to apply). Before it is rotated, the picture is checked against what the
// output format can store. `picture` is only read. Returns the new result,
// or nullptr with `reason` set. `turnedBy`, when given, gets the angle the
// picture was turned by (with `straighten`, the skew plus the angle).
FIBITMAP* TurnPicture(FIBITMAP* picture, const Turn& turn, std::string& reason, double* turnedBy = nullptr);

// The angle that straightens `picture` as TurnPicture shows it (widened
// and oriented): false with `reason` set when no skew can be found.
bool MeasureSkew(FIBITMAP* picture, double& angle, std::string& reason);

#endif
