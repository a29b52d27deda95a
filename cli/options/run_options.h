// The run's choices: what the user asks for on the command line, read into
// this one struct by the option table and used where each choice matters.
// Every default is what a run without options does.
#ifndef ZEM_CLI_RUN_OPTIONS_H
#define ZEM_CLI_RUN_OPTIONS_H

#include "text/colour.h"
#include "tiff/tiff_compression.h"

#include "zem_rotate.h"

#include <cstdint>
#include <string>
#include <vector>

extern const char kDefaultOutputName[];  // "rotated.tif"

// What is done about a page's skew.
enum class SkewUse {
  kNone,        // turn by the angle given
  kFind,        // print the skew and write nothing
  kFindUp,      // print the quarter turn that makes the text upright, and write nothing
  kStraighten,  // turn by the skew (plus the angle given, if any)
};

// What is kept of the turned canvas.
enum class Crop {
  kNone,     // the whole canvas
  kLargest,  // the largest rectangle that holds no background
  kSame,     // the input's own size, centred
};

struct RunOptions {
  std::string input;  // the input's name; "-" for standard input
  double angle = 0;   // degrees, counter-clockwise, finite; 0 when none is given (--find-skew, --deskew)
  std::string output = kDefaultOutputName;  // "-" for standard output
  bool hasBackground = false;               // the corners' colour was given
  Colour background{};
  int threads = 0;  // threads to use; 0 for every core
  int quality = 0;  // 1 to 100 for JPEG, WebP and JPEG 2000; 0 for the default
  TiffCompression compression = TiffCompression::kDefault;
  bool fullColour = false;  // palette and 1-bit pictures turned as colour
  bool autoOrient = true;   // a camera picture shown as its orientation says before turning
  bool quiet = false;       // nothing on standard output on success
  bool progress = false;    // progress lines on standard error
  bool verbose = false;     // --find-skew also prints how sure it is
  bool orient = false;      // straightening also turns the text upright
  SkewUse skew = SkewUse::kNone;
  Crop crop = Crop::kNone;
  ZEM_Filter filter = ZEM_FILTER_CLASSIC;  // the shears' kernel

  // Many pictures in one run: every input turned into `outDir`.
  std::vector<std::string> inputs;  // the operands before the angle, with --out-dir
  std::string outDir;               // empty for a run of one picture
  std::string format;               // the results' ending without the dot; empty for "tif"
  std::string inputsFrom;           // a file of input names ("-" for standard input); empty for none
  bool nullNames = false;           // names in `inputsFrom` end with NUL bytes, not newlines
  std::uint64_t memory = 0;   // bytes the pictures at work may hold together; 0 for the machine's available memory
  bool skipExisting = false;  // leave out inputs whose result is there already
  int shard = 0, shards = 0;  // --shard=K/N: the inputs at positions K modulo N (counted from 1); 0 for all

  bool IsBatch() const { return !outDir.empty(); }

  bool ReadsStandardInput() const { return input == "-"; }
  bool WritesStandardOutput() const { return output == "-"; }
  // The corners' colour, or null for the picture's own.
  const Colour* Corners() const { return hasBackground ? &background : nullptr; }
};

#endif
