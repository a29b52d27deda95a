// zem_rot [options] <input file> <angle in degrees>: rotates one picture and
// writes "rotated.tif" in the current folder, or the file -o names.
#include "text/angle.h"
#include "text/colour.h"
#include "process/huge_pages.h"
#include "job/library_messages.h"
#include "job/output_format.h"
#include "job/thread_count.h"
#include "text/report.h"
#include "process/supervisor.h"

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kOutputName[] = "rotated.tif";
const char kUsage[] =
    "Usage : zem_rot <input file name> <angle in degrees (dot - decimal separator)>\n";
const char kHelp[] =
    "Usage : zem_rot <input file name> <angle in degrees (dot - decimal separator)>\n"
    "        zem_rot [options] [--] <input file name> <angle in degrees>\n"
    "\n"
    "Turns the picture by the angle, counter-clockwise as displayed for a positive\n"
    "angle, clockwise for a negative one, and writes rotated.tif in the current\n"
    "folder. An input of - reads the picture from standard input.\n"
    "\n"
    "Nothing of the picture is lost: its colour profile and metadata (the camera's\n"
    "EXIF tags too) are kept, a camera's orientation is applied first, every page\n"
    "of a TIFF is turned, and 4- and 16-bit bitmaps are widened to 8 and 24 bits.\n"
    "A picture the decoder gave despite damage is turned with a warning.\n"
    "\n"
    "Options, before the two arguments (with exactly two arguments, the first is\n"
    "always the input):\n"
    "  -o, --output=FILE        write FILE instead of rotated.tif, in the format its\n"
    "                           name says (.tif, .png, .jpg, .bmp, .webp ...);\n"
    "                           - writes a TIFF to standard output\n"
    "  -b, --background=COLOUR  the corners' colour: #rrggbb, #rrggbbaa, white,\n"
    "                           black or none (transparent)\n"
    "      --compression=NAME   a TIFF's compression: lzw, deflate, zstd, none or g4\n"
    "                           (1-bit only); LZW by default, G4 for 1-bit pictures\n"
    "      --filter=NAME        how the shears resample grey and colour pictures:\n"
    "                           classic (the default: two neighbours blended),\n"
    "                           cubic, lanczos3, or best (the sharpest); a turn\n"
    "                           with a filter is centred exactly\n"
    "      --threads=N          use N threads (default: every core, or\n"
    "                           ZEM_ROT_THREADS); the result is the same for any N\n"
    "  -h, --help               show this help\n"
    "      --version            show the version\n"
    "\n"
    "Exit status: 0 the picture was written; 1 the input could not be read or\n"
    "turned, or the output could not be written; 255 wrong arguments, or an angle\n"
    "that is not a usable number.\n";
const char kRefusal[] = "The second parameter must be a value";

const int kStatusRefused = -1;  // usage or angle; reported as 255

bool IsLoneOption(int argc, char** argv, const char* option) {
  return argc == 2 && std::strcmp(argv[1], option) == 0;
}

// Prints `text` on the message stream and returns `status`, or
// kStatusFailed with a line on standard error when it cannot be written.
int Say(const std::string& text, int status) {
  std::fputs(text.c_str(), MessageStream());
  std::string reason;
  return FlushStandardOutput(reason) ? status : ReportFailure(kStandardOutput, reason);
}

// A usage error: one line naming what is wrong, then the usage.
int Misused(const std::string& what) {
  std::fflush(stdout);
  std::fprintf(stderr, "zem_rot: %s\n", what.c_str());
  return Say(kUsage, kStatusRefused);
}

// The options, read with getopt_long; false after reporting a misuse.
struct Options {
  const char* output = kOutputName;
  RunOptions run;
  bool help = false, version = false;
};

// A whole number from `low` to `high`, as the value of an option.
bool ReadWholeNumber(const char* text, int low, int high, int& value) {
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || number < low || number > high) return false;
  value = int(number);
  return true;
}

bool ReadCompression(const char* text, TiffCompression& compression) {
  static const struct { const char* name; TiffCompression value; } kNames[] = {
      {"lzw", TiffCompression::kLzw}, {"deflate", TiffCompression::kDeflate}, {"zstd", TiffCompression::kZstd},
      {"none", TiffCompression::kNone}, {"g4", TiffCompression::kG4}};
  for (const auto& entry : kNames) {
    if (std::strcmp(text, entry.name) == 0) {
      compression = entry.value;
      return true;
    }
  }
  return false;
}

bool ReadFilter(const char* text, ZEM_Filter& filter) {
  static const struct { const char* name; ZEM_Filter value; } kNames[] = {
      {"classic", ZEM_FILTER_CLASSIC}, {"cubic", ZEM_FILTER_CUBIC}, {"lanczos3", ZEM_FILTER_LANCZOS3},
      {"best", ZEM_FILTER_BEST}};
  for (const auto& entry : kNames) {
    if (std::strcmp(text, entry.name) == 0) {
      filter = entry.value;
      return true;
    }
  }
  return false;
}

bool ReadCrop(const char* text, Crop& crop) {
  if (std::strcmp(text, "largest") == 0) crop = Crop::kLargest;
  else if (std::strcmp(text, "same") == 0) crop = Crop::kSame;
  else return false;
  return true;
}

bool ReadOptions(int argc, char** argv, Options& options, int& status) {
  enum : int { kThreads = 256, kCompression, kFullColour, kQuiet, kProgress, kFindSkew, kDeskew, kCrop, kFilter };
  static const option kLong[] = {{"output", required_argument, nullptr, 'o'},
                                 {"background", required_argument, nullptr, 'b'},
                                 {"quality", required_argument, nullptr, 'q'},
                                 {"threads", required_argument, nullptr, kThreads},
                                 {"compression", required_argument, nullptr, kCompression},
                                 {"full-colour", no_argument, nullptr, kFullColour},
                                 {"full-color", no_argument, nullptr, kFullColour},
                                 {"quiet", no_argument, nullptr, kQuiet},
                                 {"progress", no_argument, nullptr, kProgress},
                                 {"find-skew", no_argument, nullptr, kFindSkew},
                                 {"deskew", no_argument, nullptr, kDeskew},
                                 {"crop", required_argument, nullptr, kCrop},
                                 {"filter", required_argument, nullptr, kFilter},
                                 {"help", no_argument, nullptr, 'h'},
                                 {"version", no_argument, nullptr, 'V'},
                                 {nullptr, 0, nullptr, 0}};
  opterr = 0;  // the messages below say it the program's way
  for (;;) {
    optopt = 0;
    const int c = getopt_long(argc, argv, "+:o:b:q:h", kLong, nullptr);
    if (c == -1) break;
    // The option as the user wrote it, for the messages.
    const std::string name = optopt > ' ' ? std::string("-") + char(optopt) : std::string(argv[optind - 1]);
    switch (c) {
      case 'o': options.output = optarg; break;
      case 'b':
        if (!ParseColour(optarg, options.run.background)) {
          status = Misused(std::string("-b: '") + optarg + "' is not a colour; give #rrggbb, #rrggbbaa, white, black or none");
          return false;
        }
        options.run.hasBackground = true;
        break;
      case 'q':
        if (!ReadWholeNumber(optarg, 1, 100, options.run.quality)) {
          status = Misused(name + ": give a quality from 1 to 100");
          return false;
        }
        break;
      case kThreads:
        if (!ReadWholeNumber(optarg, 1, 4096, options.run.threads)) {
          status = Misused(name + ": give a number of threads from 1 to 4096");
          return false;
        }
        break;
      case kCompression:
        if (!ReadCompression(optarg, options.run.compression)) {
          status = Misused(name + ": give lzw, deflate, zstd, none, or g4 for 1-bit pictures");
          return false;
        }
        break;
      case kFullColour: options.run.fullColour = true; break;
      case kQuiet: options.run.quiet = true; break;
      case kProgress: options.run.progress = true; break;
      case kFindSkew: options.run.skew = SkewUse::kFind; break;
      case kDeskew: options.run.skew = SkewUse::kStraighten; break;
      case kCrop:
        if (!ReadCrop(optarg, options.run.crop)) {
          status = Misused(name + ": give largest or same");
          return false;
        }
        break;
      case kFilter:
        if (!ReadFilter(optarg, options.run.filter)) {
          status = Misused(name + ": give classic, cubic, lanczos3 or best");
          return false;
        }
        break;
      case 'h': options.help = true; break;
      case 'V': options.version = true; break;
      case ':': status = Misused("option " + name + " needs a value"); return false;
      default: status = Misused("unknown option " + name); return false;
    }
  }
  return true;
}

// The refusal of an angle, with a hint when a comma stands for the dot.
int RefuseAngle(const char* text, AngleText kind) {
  if (kind != AngleText::kDecimalComma) return Say(std::string(kRefusal) + "\n", kStatusRefused);
  std::string dotted;
  for (const char* c = text; *c; ++c) {
    if (*c != ' ' && *c != '\t') dotted += *c == ',' ? '.' : *c;
  }
  return Say(std::string(kRefusal) + ": write " + dotted + ", with a dot as the decimal separator\n", kStatusRefused);
}

}  // namespace

int main(int argc, char** argv) {
  FreeImage_SetOutputMessage(PrintLibraryMessage);
  InstallCodecHandlers();

  if (IsLoneOption(argc, argv, "--help") || IsLoneOption(argc, argv, "-h")) return Say(kHelp, 0);
  if (IsLoneOption(argc, argv, "--version")) return Say("zem_rot " ZEM_VERSION "\n", 0);
  if (argc < 3) return Say(kUsage, kStatusRefused);

  // With exactly two arguments there are no options: both are the input and
  // the angle, whatever they begin with.
  Options options;
  int first = 1;
  if (argc > 3) {
    int status = 0;
    if (!ReadOptions(argc, argv, options, status)) return status;
    if (options.help) return Say(kHelp, 0);
    if (options.version) return Say("zem_rot " ZEM_VERSION "\n", 0);
    first = optind;
  }
  if (argc - first != 2) return Say(kUsage, kStatusRefused);
  const char* input = argv[first];
  const char* angleText = argv[first + 1];

  double angle = 0;
  const AngleText kind = ParseAngle(angleText, angle);
  if (kind != AngleText::kNumber || !IsUsableAngle(angle)) return RefuseAngle(angleText, kind);

  if (options.run.threads == 0) {
    std::string reason;
    if (!ThreadsFromEnvironment(options.run.threads, reason)) return ReportFailure(kThreadsVariable, reason);
  }
  RunRequest request;
  request.inputName = input;
  request.angle = angle;
  request.outputName = options.output;
  std::string reason;
  request.standardOutput = std::strcmp(options.output, "-") == 0;
  if (!ChooseOutputFormat(options.output, request.standardOutput, request.outputFormat, reason)) {
    return ReportFailure(options.output, reason);
  }
  request.standardInput = std::strcmp(input, "-") == 0;
  request.options = options.run;
  if (request.standardInput) request.inputName = "standard input";
  if (request.standardOutput) {
    request.outputName = kStandardOutput;
    if (isatty(STDOUT_FILENO)) {
      return ReportFailure(kStandardOutput, "is a terminal; send the picture to a file or a pipe (-o - > turned.tif)");
    }
    // The picture's bytes alone go to standard output.
    SendMessagesToStandardError();
  }
  if (!request.standardInput) RestartWithHugePages(argv, input);
  return RunSupervised(request);
}
