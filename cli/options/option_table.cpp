/*
 * Holds the one table that describes the options: names, help text, and a reader that checks a
 * value and stores it in RunOptions. The Read functions above the table turn a value's text into a
 * number, size or choice and return false to refuse it. OptionTable builds the table on first use,
 * and RowOf, LongOption and ShortOption look rows up in it, so that messages elsewhere can name an
 * option as the table spells it.
 */
#include "options/option_table.h"

#include "options/value_names.h"
#include "text/colour.h"

#include <cerrno>
#include <cstdlib>

// The general help and the help of --output spell this name out themselves, so a change here has
// to be made there too.
const char kDefaultOutputName[] = "rotated.tif";

namespace {

// A whole number from `low` to `high`.
bool ReadWholeNumber(const std::string& text, int low, int high, int& value) {
  // strtol reports overflow only through errno, which it does not reset on success, so errno is
  // cleared first. The range is checked while the number is still a long, before the cast to int
  // could change it. "90x" fails because end stops at the x, and an empty text because end never
  // moves; `value` is left alone on failure.
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno != 0 || number < low || number > high) return false;
  value = int(number);
  return true;
}

// The words must match exactly, in lower case; on any other text `crop` keeps its value.
bool ReadCrop(const std::string& text, Crop& crop) {
  if (text == "largest") crop = Crop::kLargest;
  else if (text == "same") crop = Crop::kSame;
  else return false;
  return true;
}

// A size in bytes, or with K, M or G after it for KiB, MiB, GiB.
bool ReadSize(const std::string& text, std::uint64_t& bytes) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long number = std::strtoull(text.c_str(), &end, 10);
  int shift = 0;
  // Only a single character after the digits can be a unit. "2K" gives shift 10, "2X" gives -1,
  // and "2KB" leaves 0 with text still unread; the next line refuses the last two.
  if (end != text.c_str() && *end && !end[1]) shift = *end == 'K' ? 10 : *end == 'M' ? 20 : *end == 'G' ? 30 : -1;
  // The first character must be a digit because strtoull also takes blanks and signs, and would
  // turn "-1" into a huge positive number.
  const bool whole = end != text.c_str() && (*end == '\0' || shift > 0) && text[0] >= '0' && text[0] <= '9';
  // The size must still fit 64 bits once shifted: with G the largest number is 17179869183, which
  // is ~0ull >> 30. The shift > 0 test comes first, so a shift of -1 is never used on a number.
  // Zero is refused as well.
  if (!whole || errno != 0 || number == 0 || (shift > 0 && number > (~0ull >> shift))) return false;
  // "2K" becomes 2 << 10, which is 2048 bytes.
  bytes = std::uint64_t(number) << shift;
  return true;
}

// "K/N" with 1 <= K <= N.
bool ReadShard(const std::string& text, int& shard, int& shards) {
  // The split is at the first slash, so "1/2/3" leaves "2/3" as the second number, which
  // ReadWholeNumber refuses. A side left empty, as in "/5", is refused the same way.
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  int k = 0, n = 0;
  if (!ReadWholeNumber(text.substr(0, slash), 1, 1 << 30, k) ||
      !ReadWholeNumber(text.substr(slash + 1), 1, 1 << 30, n) || k > n) {
    return false;
  }
  // Both are stored only after every check has passed, so a refused value never leaves a new shard
  // beside an old count.
  shard = k;
  shards = n;
  return true;
}

// An ending as -o takes one, with or without its dot.
bool ReadFormat(const std::string& text, std::string& format) {
  // One leading dot is dropped: ".png" and "png" both give "png", and "." alone is left empty and
  // refused. A slash is refused because an ending with one would name a folder in the result's
  // path.
  const std::string ending = !text.empty() && text[0] == '.' ? text.substr(1) : text;
  if (ending.empty() || ending.find('/') != std::string::npos) return false;
  format = ending;
  return true;
}

using Run = RunOptions;
using Text = const std::string&;

// Each row's fields stand in the order OptionRow declares them, and the help lists the rows in the
// order given here. A reader returns false to refuse its value, so switches written as `return
// run.quiet = true` set the flag and report success in one step. For --out-dir and --inputs-from
// the comma expression stores the value and yields true, but only when the value is not empty. The
// rows for help and version have a null reader, so a caller has to handle those two without
// calling it.
std::vector<OptionRow> MakeTable() {
  return {
      {Option::kOutput, "output", 'o', "FILE",
       "write FILE instead of rotated.tif, in the format its\n"
       "name says (.tif, .png, .jpg, .bmp, .webp ...);\n"
       "- writes a TIFF to standard output, and every\n"
       "message goes to standard error",
       [](Text value, Run& run) {
         // Any text is accepted here; whether the name's ending stands for a format is settled
         // later, when main calls ChooseOutputFormat.
         run.output = value;
         return true;
       },
       // "out", the cut name users had before --out-dir came, still means --output.
       "", "", "out", 0},
      {Option::kBackground, "background", 'b', "COLOUR",
       "the corners' colour: a CSS colour name (red, teal,\n"
       "rebeccapurple ...), #rgb, #rgba, #rrggbb, #rrggbbaa,\n"
       "rgb(r,g,b) or rgba(r,g,b,a) with r, g, b from 0 to\n"
       "255 and a from 0 (transparent) to 1 (opaque), or\n"
       "none or transparent; an opaque one also flattens\n"
       "transparency for formats without it",
       [](Text value, Run& run) {
         // The flag is set only once the colour has been read, so a refused colour does not count
         // as a chosen background.
         if (!ParseColour(value.c_str(), run.background)) return false;
         run.hasBackground = true;
         return true;
       },
       "a colour", kColourForms, nullptr, 1},
      {Option::kQuality, "quality", 'q', "N",
       "JPEG, WebP and JPEG 2000 quality, 1 to 100; by\n"
       "default a JPEG input's own, else 90",
       [](Text value, Run& run) { return ReadWholeNumber(value, 1, 100, run.quality); }, "a quality",
       "give a whole number from 1 to 100", nullptr, 2},
      {Option::kFullColour, "full-colour", 0, nullptr, "turn palette and 1-bit pictures as blended colour",
       [](Text, Run& run) { return run.fullColour = true; }, "", "", "full-color", 5},
      {Option::kNoAutoOrient, "no-auto-orient", 0, nullptr,
       "turn the pixels as stored and keep the camera's\n"
       "orientation tag, in place of showing the picture\n"
       "as it says first",
       [](Text, Run& run) {
         // This switch clears its flag, so the short form `return run.autoOrient = false` would
         // report a refusal; true is returned on its own.
         run.autoOrient = false;
         return true;
       },
       "", "", nullptr, 17},
      {Option::kCompression, "compression", 0, "NAME", CompressionHelp(),
       [](Text value, Run& run) { return ReadCompression(value, run.compression); }, "a compression",
       CompressionsAccepted(), nullptr, 4},
      {Option::kFilter, "filter", 0, "NAME", FilterHelp(),
       [](Text value, Run& run) { return ReadFilter(value, run.filter); }, "a filter", FiltersAccepted(), nullptr, 11},
      {Option::kThreads, "threads", 0, "N",
       "use N threads (default: every core, or\n"
       "ZEM_ROT_THREADS); the result is the same for any N",
       [](Text value, Run& run) { return ReadWholeNumber(value, 1, 4096, run.threads); }, "a number of threads",
       "give a whole number from 1 to 4096", nullptr, 3},
      {Option::kFindSkew, "find-skew", 0, nullptr,
       "zem_rot --find-skew FILE: print the angle that\n"
       "straightens each page's lines of text (degrees,\n"
       "the angle to give zem_rot, -45 to 45, four\n"
       "decimals) and write nothing; status 1 with a line\n"
       "for a page without lines (blank, or a photo)",
       [](Text, Run& run) {
         // --find-skew, --find-orientation and --deskew all write this one field, so of several
         // given, the one applied last holds.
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
         // --orient has a flag of its own instead of another value here, so the two can be given
         // together in either order.
         run.skew = SkewUse::kStraighten;
         return true;
       },
       "", "", nullptr, 9},
      {Option::kOrient, "orient", 0, nullptr,
       "with --deskew: also turn each page by the quarter\n"
       "turn that makes its text upright (as\n"
       "--find-orientation finds it; by the skew alone,\n"
       "saying so, where that is unsure)",
       [](Text, Run& run) { return run.orient = true; }, "", "", nullptr, 15},
      {Option::kVerbose, "verbose", 0, nullptr,
       "with --find-skew: print how sure each angle is\n"
       "after it (10 at least; pages of text 15 and more)",
       [](Text, Run& run) { return run.verbose = true; }, "", "", nullptr, 16},
      {Option::kCrop, "crop", 0, "largest|same",
       "keep the largest rectangle that holds no corner\n"
       "(largest), or the input's own size (same), centred",
       [](Text value, Run& run) { return ReadCrop(value, run.crop); }, "a crop", "give largest or same", nullptr, 10},
      {Option::kQuiet, "quiet", 0, nullptr,
       "print nothing on standard output on success (the\n"
       "image library's messages go to standard error)",
       [](Text, Run& run) { return run.quiet = true; }, "", "", nullptr, 6},
      {Option::kProgress, "progress", 0, nullptr,
       "show how far loading, turning and writing have\n"
       "come, on standard error",
       [](Text, Run& run) { return run.progress = true; }, "", "", nullptr, 7},
      {Option::kOutDir, "out-dir", 0, "DIR",
       "turn every input (zem_rot --out-dir=DIR FILE...\n"
       "ANGLE) into DIR/<its name>.tif, several at once;\n"
       "a closing line counts them, status 1 if any failed",
       [](Text value, Run& run) { return !value.empty() && (run.outDir = value, true); }, "a folder",
       "give the folder the results go to", nullptr, 17},
      {Option::kFormat, "format", 0, "EXT",
       "with --out-dir: write each result with the ending\n"
       "EXT (png, jpg ...) instead of tif",
       [](Text value, Run& run) { return ReadFormat(value, run.format); }, "an ending",
       "give one that -o takes, as png or jpg", nullptr, 18},
      {Option::kInputsFrom, "inputs-from", 0, "FILE",
       "with --out-dir: also turn the inputs FILE names,\n"
       "one a line (- for standard input)",
       [](Text value, Run& run) { return !value.empty() && (run.inputsFrom = value, true); }, "a list of inputs",
       "give a file of names, or - for standard input", nullptr, 19},
      {Option::kNull, "null", 0, nullptr,
       "the names of --inputs-from end with NUL bytes, as\n"
       "find -print0 writes them",
       [](Text, Run& run) { return run.nullNames = true; }, "", "", nullptr, 20},
      {Option::kMemory, "memory", 0, "SIZE",
       "with --out-dir: the memory the pictures at work\n"
       "may take together (bytes, or with K, M or G);\n"
       "by default what the machine has available",
       [](Text value, Run& run) { return ReadSize(value, run.memory); }, "a size",
       "give a number of bytes, or one with K, M or G after it", nullptr, 21},
      {Option::kSkipExisting, "skip-existing", 0, nullptr,
       "with --out-dir: leave out inputs whose result is\n"
       "there already (to finish an interrupted run)",
       [](Text, Run& run) { return run.skipExisting = true; }, "", "", nullptr, 22},
      {Option::kShard, "shard", 0, "K/N",
       "with --out-dir: turn only the inputs at positions\n"
       "K, K+N, K+2N ... of the list (1 <= K <= N)",
       [](Text value, Run& run) { return ReadShard(value, run.shard, run.shards); }, "a shard",
       "give K/N with whole numbers 1 <= K <= N", nullptr, 23},
      {Option::kHelp, "help", 'h', nullptr, "show this help", nullptr, "", "", nullptr, 12},
      {Option::kVersion, "version", 0, nullptr, "show the version", nullptr, "", "", nullptr, 13},
  };
}

}  // namespace

const std::vector<OptionRow>& OptionTable() {
  // A local static is built on the first call, once even if several threads arrive together, and
  // lives until the program ends. References to its rows, as RowOf returns them, therefore stay
  // valid, and other files' static initialisers can call this without depending on initialisation
  // order.
  static const std::vector<OptionRow> table = MakeTable();
  return table;
}

const OptionRow& RowOf(Option id) {
  for (const OptionRow& row : OptionTable()) {
    if (row.id == id) return row;
  }
  // The result is a reference, so there is no null to return; reaching this means an Option was
  // added without a row, not that the user typed something wrong.
  std::abort();  // every Option has a row
}

std::string LongOption(Option id) { return std::string("--") + RowOf(id).longName; }

// Meant for options that have a short letter, as main uses it for kOutput to get "-o"; a row with
// 0 there would put a NUL character in the text.
std::string ShortOption(Option id) { return std::string("-") + RowOf(id).shortName; }
