#include "options/option_table.h"

#include "options/value_names.h"
#include "text/colour.h"

#include <cerrno>
#include <cstdlib>

const char kDefaultOutputName[] = "rotated.tif";

namespace {

// A whole number from `low` to `high`.
bool ReadWholeNumber(const std::string& text, int low, int high, int& value) {
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno != 0 || number < low || number > high) return false;
  value = int(number);
  return true;
}

bool ReadCrop(const std::string& text, Crop& crop) {
  if (text == "largest") crop = Crop::kLargest;
  else if (text == "same") crop = Crop::kSame;
  else return false;
  return true;
}

using Run = RunOptions;
using Text = const std::string&;

std::vector<OptionRow> MakeTable() {
  return {
      {Option::kOutput, "output", 'o', "FILE",
       "write FILE instead of rotated.tif, in the format its\n"
       "name says (.tif, .png, .jpg, .bmp, .webp ...);\n"
       "- writes a TIFF to standard output, and every\n"
       "message goes to standard error",
       [](Text value, Run& run) {
         run.output = value;
         return true;
       },
       "", "", nullptr, 0},
      {Option::kBackground, "background", 'b', "COLOUR",
       "the corners' colour: a CSS colour name (red, teal,\n"
       "rebeccapurple ...), #rgb, #rgba, #rrggbb, #rrggbbaa,\n"
       "rgb(r,g,b) or rgba(r,g,b,a) with r, g, b from 0 to\n"
       "255 and a from 0 (transparent) to 1 (opaque), or\n"
       "none or transparent; an opaque one also flattens\n"
       "transparency for formats without it",
       [](Text value, Run& run) {
         if (!ParseColour(value.c_str(), run.background)) return false;
         run.hasBackground = true;
         return true;
       },
       "a colour", kColourForms, nullptr, 1},
      {Option::kQuality, "quality", 'q', "N",
       "JPEG, WebP and JPEG 2000 quality, 1 to 100; by\n"
       "default a JPEG input's own, else 90",
       [](Text value, Run& run) { return ReadWholeNumber(value, 1, 100, run.quality); },
       "a quality", "give a whole number from 1 to 100", nullptr, 2},
      {Option::kFullColour, "full-colour", 0, nullptr, "turn palette and 1-bit pictures as blended colour",
       [](Text, Run& run) { return run.fullColour = true; },
       "", "", "full-color", 5},
      {Option::kCompression, "compression", 0, "NAME", CompressionHelp(),
       [](Text value, Run& run) { return ReadCompression(value, run.compression); },
       "a compression", CompressionsAccepted(), nullptr, 4},
      {Option::kFilter, "filter", 0, "NAME", FilterHelp(),
       [](Text value, Run& run) { return ReadFilter(value, run.filter); },
       "a filter", FiltersAccepted(), nullptr, 11},
      {Option::kThreads, "threads", 0, "N",
       "use N threads (default: every core, or\n"
       "ZEM_ROT_THREADS); the result is the same for any N",
       [](Text value, Run& run) { return ReadWholeNumber(value, 1, 4096, run.threads); },
       "a number of threads", "give a whole number from 1 to 4096", nullptr, 3},
      {Option::kFindSkew, "find-skew", 0, nullptr,
       "zem_rot --find-skew FILE: print the angle that\n"
       "straightens each page's lines of text (degrees,\n"
       "the angle to give zem_rot, -45 to 45, four\n"
       "decimals) and write nothing; status 1 with a line\n"
       "for a page without lines (blank, or a photo)",
       [](Text, Run& run) {
         run.skew = SkewUse::kFind;
         return true;
       },
       "", "", nullptr, 8},
      {Option::kFindOrientation, "find-orientation", 0, nullptr,
       "zem_rot --find-orientation FILE: print the quarter\n"
       "turn (0, 90, 180 or 270, the angle to give zem_rot\n"
       "after the skew) that makes each page's text\n"
       "upright, or unsure; write nothing",
       [](Text, Run& run) {
         run.skew = SkewUse::kFindUp;
         return true;
       },
       "", "", nullptr, 14},
      {Option::kDeskew, "deskew", 0, nullptr,
       "zem_rot --deskew FILE [ANGLE]: turn each page by\n"
       "its own skew, then by ANGLE if given",
       [](Text, Run& run) {
         run.skew = SkewUse::kStraighten;
         return true;
       },
       "", "", nullptr, 9},
      {Option::kOrient, "orient", 0, nullptr,
       "with --deskew: also turn each page by the quarter\n"
       "turn that makes its text upright (as\n"
       "--find-orientation finds it; by the skew alone,\n"
       "saying so, where that is unsure)",
       [](Text, Run& run) { return run.orient = true; },
       "", "", nullptr, 15},
      {Option::kVerbose, "verbose", 0, nullptr,
       "with --find-skew: print how sure each angle is\n"
       "after it (10 at least; pages of text 15 and more)",
       [](Text, Run& run) { return run.verbose = true; },
       "", "", nullptr, 16},
      {Option::kCrop, "crop", 0, "largest|same",
       "keep the largest rectangle that holds no corner\n"
       "(largest), or the input's own size (same), centred",
       [](Text value, Run& run) { return ReadCrop(value, run.crop); },
       "a crop", "give largest or same", nullptr, 10},
      {Option::kQuiet, "quiet", 0, nullptr,
       "print nothing on standard output on success (the\n"
       "image library's messages go to standard error)",
       [](Text, Run& run) { return run.quiet = true; },
       "", "", nullptr, 6},
      {Option::kProgress, "progress", 0, nullptr,
       "show how far loading, turning and writing have\n"
       "come, on standard error",
       [](Text, Run& run) { return run.progress = true; },
       "", "", nullptr, 7},
      {Option::kHelp, "help", 'h', nullptr, "show this help", nullptr, "", "", nullptr, 12},
      {Option::kVersion, "version", 0, nullptr, "show the version", nullptr, "", "", nullptr, 13},
  };
}

}  // namespace

const std::vector<OptionRow>& OptionTable() {
  static const std::vector<OptionRow> table = MakeTable();
  return table;
}

const OptionRow& RowOf(Option id) {
  for (const OptionRow& row : OptionTable()) {
    if (row.id == id) return row;
  }
  std::abort();  // every Option has a row
}

std::string LongOption(Option id) { return std::string("--") + RowOf(id).longName; }

std::string ShortOption(Option id) { return std::string("-") + RowOf(id).shortName; }
