// The choices a user makes on the command line beyond the input, the angle
// and the output's name: read by main.cpp, carried by the supervisor, used
// by the worker. Every default is what a run without options does.
#ifndef ZEM_CLI_RUN_OPTIONS_H
#define ZEM_CLI_RUN_OPTIONS_H

#include "text/colour.h"
#include "tiff/tiff_compression.h"

#include <string>

// What is done about a page's skew.
enum class SkewUse {
  kNone,     // turn by the angle given
  kFind,     // print the skew and write nothing
  kStraighten,  // turn by the skew (plus the angle given, if any)
};

// What is kept of the turned canvas.
enum class Crop {
  kNone,     // the whole canvas
  kLargest,  // the largest rectangle that holds no background
  kSame,     // the input's own size, centred
};

struct RunOptions {
  bool hasBackground = false;  // the corners' colour was given
  Colour background{};
  int threads = 0;             // threads to use; 0 for every core
  int quality = 0;             // 1 to 100 for JPEG, WebP and JPEG 2000; 0 for the default
  TiffCompression compression = TiffCompression::kDefault;
  bool fullColour = false;     // palette and 1-bit pictures turned as colour
  bool quiet = false;          // nothing on standard output on success
  bool progress = false;       // progress lines on standard error
  SkewUse skew = SkewUse::kNone;
  Crop crop = Crop::kNone;
  ZEM_Filter filter = ZEM_FILTER_CLASSIC;  // the shears' kernel
};

#endif
