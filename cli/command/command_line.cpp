#include "command/command_line.h"

#include "options/help_text.h"
#include "options/option_scanner.h"
#include "text/angle.h"
#include "text/colour.h"
#include "text/shown_text.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

const char kDefaultOutputName[] = "rotated.tif";

namespace {

enum Option : int {
  kOutput, kBackground, kQuality, kThreads, kCompression, kFullColour, kQuiet, kProgress, kFindSkew, kDeskew,
  kCrop, kFilter, kHelp, kVersion
};

const std::vector<KnownOption> kOptions = {
    {"output", 'o', true, kOutput},           {"background", 'b', true, kBackground},
    {"quality", 'q', true, kQuality},         {"threads", 0, true, kThreads},
    {"compression", 0, true, kCompression},   {"full-colour", 0, false, kFullColour},
    {"full-color", 0, false, kFullColour},    {"quiet", 0, false, kQuiet},
    {"progress", 0, false, kProgress},        {"find-skew", 0, false, kFindSkew},
    {"deskew", 0, false, kDeskew},            {"crop", 0, true, kCrop},
    {"filter", 0, true, kFilter},             {"help", 'h', false, kHelp},
    {"version", 0, false, kVersion},
};

const char kRefusal[] = "The second parameter must be a value";
const int kOperandsListed = 4;  // the rest are counted

// A whole number from `low` to `high`.
bool ReadWholeNumber(const std::string& text, int low, int high, int& value) {
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno != 0 || number < low || number > high) return false;
  value = int(number);
  return true;
}

bool ReadCompression(const std::string& text, TiffCompression& compression) {
  static const struct { const char* name; TiffCompression value; } kNames[] = {
      {"lzw", TiffCompression::kLzw}, {"deflate", TiffCompression::kDeflate}, {"zstd", TiffCompression::kZstd},
      {"none", TiffCompression::kNone}, {"g4", TiffCompression::kG4}};
  for (const auto& entry : kNames) {
    if (text == entry.name) {
      compression = entry.value;
      return true;
    }
  }
  return false;
}

bool ReadCrop(const std::string& text, Crop& crop) {
  if (text == "largest") crop = Crop::kLargest;
  else if (text == "same") crop = Crop::kSame;
  else return false;
  return true;
}

// The refusal of a value: "-q: '0' is not a quality; give ...".
std::string Refused(const ScannedOption& option, const char* what, const std::string& accepted) {
  return option.name + ": " + ShowValue(option.value) + " is not " + what + "; " + accepted;
}

// Puts the option's value into `line`; false, with the complaint set, when
// the value is not one the option takes.
bool Apply(const ScannedOption& option, CommandLine& line) {
  RunOptions& run = line.run;
  std::string& complaint = line.complaint;
  switch (option.id) {
    case kOutput: line.output = option.value; break;
    case kBackground:
      if (!ParseColour(option.value.c_str(), run.background)) {
        complaint = Refused(option, "a colour", kColourForms);
        return false;
      }
      run.hasBackground = true;
      break;
    case kQuality:
      if (!ReadWholeNumber(option.value, 1, 100, run.quality)) {
        complaint = Refused(option, "a quality", "give a whole number from 1 to 100");
        return false;
      }
      break;
    case kThreads:
      if (!ReadWholeNumber(option.value, 1, 4096, run.threads)) {
        complaint = Refused(option, "a number of threads", "give a whole number from 1 to 4096");
        return false;
      }
      break;
    case kCompression:
      if (!ReadCompression(option.value, run.compression)) {
        complaint = Refused(option, "a compression", "give lzw, deflate, zstd, none, or g4 for 1-bit pictures");
        return false;
      }
      break;
    case kFullColour: run.fullColour = true; break;
    case kQuiet: run.quiet = true; break;
    case kProgress: run.progress = true; break;
    case kFindSkew: run.skew = SkewUse::kFind; break;
    case kDeskew: run.skew = SkewUse::kStraighten; break;
    case kCrop:
      if (!ReadCrop(option.value, run.crop)) {
        complaint = Refused(option, "a crop", "give largest or same");
        return false;
      }
      break;
    case kFilter:
      if (!ZEM_FilterFromName(option.value.c_str(), &run.filter)) {
        complaint = Refused(option, "a filter", "give " + FilterNames());
        return false;
      }
      break;
  }
  return true;
}

// "'a.png' '30' 'b.png'", the first few shown and the rest counted.
std::string Listed(const std::vector<std::string>& operands) {
  std::string listed;
  for (std::size_t k = 0; k < operands.size() && k < kOperandsListed; ++k) {
    listed += (k ? " " : "") + ShowValue(operands[k]);
  }
  if (operands.size() > kOperandsListed) listed += " and " + std::to_string(operands.size() - kOperandsListed) + " more";
  return listed;
}

std::string Given(const std::vector<std::string>& operands) {
  if (operands.empty()) return "given nothing";
  if (operands.size() == 1) return "given only " + Listed(operands);
  return "given " + std::to_string(operands.size()) + " arguments: " + Listed(operands);
}

// The complaint about a number of operands that the options do not take,
// or "" for one they do.
std::string CountComplaint(const std::vector<std::string>& operands, SkewUse skew) {
  const std::size_t count = operands.size();
  switch (skew) {
    case SkewUse::kFind:
      if (count == 1) return "";
      return std::string("--find-skew expects the input file alone, ") + Given(operands);
    case SkewUse::kStraighten:
      if (count == 1 || count == 2) return "";
      return "--deskew expects the input file and, if wanted, an angle in degrees to add, " + Given(operands);
    case SkewUse::kNone:
      break;
  }
  if (count == 2) return "";
  if (count == 1) return "the angle is missing: expected the input file and the angle in degrees, " + Given(operands);
  std::string complaint = "expected the input file and the angle in degrees, " + Given(operands);
  if (count > 2) complaint += " (one picture is turned per run)";
  return complaint;
}

// The angle from `text`, or the request refused with the reason.
void ReadAngle(const std::string& text, CommandLine& line) {
  const AngleText kind = ParseAngle(text.c_str(), line.angle);
  if (kind == AngleText::kNumber && IsUsableAngle(line.angle)) return;
  line.request = CommandLine::Request::kBadAngle;
  line.complaint = kRefusal;
  if (kind != AngleText::kDecimalComma) return;
  std::string dotted;
  for (char c : text) {
    if (c != ' ' && c != '\t') dotted += c == ',' ? '.' : c;
  }
  line.complaint += ": write " + dotted + ", with a dot as the decimal separator";
}

// Puts every option into `line`, so that -o - is known whatever went wrong
// before it, and notes --help and --version, the first of them given.
// Returns the first thing wrong, in the order given, or "".
std::string ApplyAll(const ScannedLine& scanned, CommandLine& line) {
  std::string firstMisuse;
  for (std::size_t k = 0; k < scanned.options.size(); ++k) {
    const ScannedOption& option = scanned.options[k];
    if (k == scanned.misuseAfter && firstMisuse.empty()) firstMisuse = scanned.misuse;
    if (!Apply(option, line) && firstMisuse.empty()) firstMisuse = line.complaint;
    if ((option.id == kHelp || option.id == kVersion) && line.request == CommandLine::Request::kRun) {
      line.request = option.id == kHelp ? CommandLine::Request::kHelp : CommandLine::Request::kVersion;
    }
  }
  line.complaint.clear();
  return firstMisuse.empty() ? scanned.misuse : firstMisuse;
}

CommandLine Misused(CommandLine line, const std::string& complaint) {
  line.request = CommandLine::Request::kMisuse;
  line.complaint = complaint;
  return line;
}

}  // namespace

CommandLine ReadCommandLine(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  CommandLine line;
  double angle = 0;
  ScannedLine scanned;
  if (arguments.size() == 2 && ParseAngle(arguments[1].c_str(), angle) != AngleText::kNotANumber) {
    scanned.operands = arguments;
  } else {
    scanned = ScanCommandLine(arguments, kOptions);
  }
  const std::string firstMisuse = ApplyAll(scanned, line);
  if (!firstMisuse.empty()) return Misused(line, firstMisuse);
  if (line.request != CommandLine::Request::kRun) return line;
  const std::string countComplaint = CountComplaint(scanned.operands, line.run.skew);
  if (!countComplaint.empty()) return Misused(line, countComplaint);
  line.input = scanned.operands[0];
  if (scanned.operands.size() == 2) ReadAngle(scanned.operands[1], line);
  return line;
}
