#include "command/command_line.h"

#include "options/option_scanner.h"
#include "options/option_table.h"
#include "text/angle.h"
#include "text/shown_text.h"

#include <algorithm>
#include <vector>

namespace {

const char kRefusal[] = "The second parameter must be a value";
const int kOperandsListed = 4;  // the rest are counted

// The refusal of a value: "-q: '0' is not a quality; give ...".
std::string Refused(const ScannedOption& option, const char* what, const std::string& accepted) {
  return option.name + ": " + ShowValue(option.value) + " is not " + what + "; " + accepted;
}

// The options as the scanner knows them, each row's alias after it, in
// the order an ambiguous cut name lists its candidates.
std::vector<KnownOption> KnownOptions() {
  std::vector<const OptionRow*> rows;
  for (const OptionRow& row : OptionTable()) rows.push_back(&row);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const OptionRow* a, const OptionRow* b) { return a->listed < b->listed; });
  std::vector<KnownOption> known;
  for (const OptionRow* row : rows) {
    const bool takesValue = row->value != nullptr;
    known.push_back({row->longName, row->shortName, takesValue, int(row->id)});
    if (row->alias) known.push_back({row->alias, 0, takesValue, int(row->id)});
  }
  return known;
}

// Puts the option into `line`; false, with the complaint set, when the
// value is not one the option takes.
bool Apply(const ScannedOption& option, CommandLine& line) {
  const OptionRow& row = RowOf(Option(option.id));
  if (!row.put || row.put(option.value, line.run)) return true;
  line.complaint = Refused(option, row.refused, row.accepted);
  return false;
}

// "'a.png' '30' 'b.png'", the first few shown and the rest counted.
std::string Listed(const std::vector<std::string>& operands) {
  std::string listed;
  for (std::size_t k = 0; k < operands.size() && k < kOperandsListed; ++k) {
    listed += (k ? " " : "") + ShowValue(operands[k]);
  }
  if (operands.size() > kOperandsListed)
    listed += " and " + std::to_string(operands.size() - kOperandsListed) + " more";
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
      return LongOption(Option::kFindSkew) + " expects the input file alone, " + Given(operands);
    case SkewUse::kFindUp:
      if (count == 1) return "";
      return LongOption(Option::kFindOrientation) + " expects the input file alone, " + Given(operands);
    case SkewUse::kStraighten:
      if (count == 1 || count == 2) return "";
      return LongOption(Option::kDeskew) + " expects the input file and, if wanted, an angle in degrees to add, " +
             Given(operands);
    case SkewUse::kNone: break;
  }
  if (count == 2) return "";
  if (count == 1) return "the angle is missing: expected the input file and the angle in degrees, " + Given(operands);
  std::string complaint = "expected the input file and the angle in degrees, " + Given(operands);
  if (count > 2) complaint += " (to turn several pictures, give " + LongOption(Option::kOutDir) + "=DIR)";
  return complaint;
}

// The line naming a refused angle `text` and what an angle looks like; it
// also says the operands' order when `input` reads as the angle.
std::string AngleComplaint(const std::string& text, AngleText kind, const std::string& input) {
  const char* what = kind == AngleText::kNumber ? " is too large for an angle" : " is not an angle";
  std::string said = "angle: " + ShowValue(text) + what +
                     "; give the degrees as a decimal number, such as 30, -12.5 "
                     "or 1e1";
  double degrees = 0;
  const bool swapped = ParseAngle(input.c_str(), degrees) == AngleText::kNumber && IsUsableAngle(degrees);
  return swapped ? said + " (the input file comes first, then the angle)" : said;
}

// The angle from `text`, or the request refused with the reason.
void ReadAngle(const std::string& text, CommandLine& line) {
  const AngleText kind = ParseAngle(text.c_str(), line.run.angle);
  if (kind == AngleText::kNumber && IsUsableAngle(line.run.angle)) return;
  line.request = CommandLine::Request::kBadAngle;
  line.complaint = kRefusal;
  line.angleComplaint = AngleComplaint(text, kind, line.run.input);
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
    const Option id = Option(option.id);
    if ((id == Option::kHelp || id == Option::kVersion) && line.request == CommandLine::Request::kRun) {
      line.request = id == Option::kHelp ? CommandLine::Request::kHelp : CommandLine::Request::kVersion;
    }
  }
  line.complaint.clear();
  return firstMisuse.empty() ? scanned.misuse : firstMisuse;
}

// --orient without --deskew, or "".
std::string OrientComplaint(const RunOptions& run) {
  if (!run.orient || run.skew == SkewUse::kStraighten) return "";
  return LongOption(Option::kOrient) + " turns a page upright as it straightens it: give it with " +
         LongOption(Option::kDeskew);
}

// Whether `text` reads as an angle, for the last operand of a run of many.
bool ReadsAsAngle(const std::string& text) {
  double angle = 0;
  return ParseAngle(text.c_str(), angle) != AngleText::kNotANumber;
}

// What a run of many pictures cannot take, or "".
std::string BatchComplaint(const RunOptions& run) {
  if (!run.WritesStandardOutput() && run.output != kDefaultOutputName) {
    return LongOption(Option::kOutput) + " names one result; " + LongOption(Option::kOutDir) + " names their folder";
  }
  if (run.WritesStandardOutput()) return "with " + LongOption(Option::kOutDir) + ", no result goes to standard output";
  if (run.skew == SkewUse::kFind || run.skew == SkewUse::kFindUp) {
    const Option finding = run.skew == SkewUse::kFind ? Option::kFindSkew : Option::kFindOrientation;
    return LongOption(finding) + " writes no picture; it takes no " + LongOption(Option::kOutDir);
  }
  return "";
}

// The options that only a run of many takes, given without --out-dir.
std::string BatchOnlyComplaint(const RunOptions& run) {
  const RunOptions plain;
  const Option given = !run.format.empty()       ? Option::kFormat
                       : !run.inputsFrom.empty() ? Option::kInputsFrom
                       : run.nullNames           ? Option::kNull
                       : run.memory              ? Option::kMemory
                       : run.skipExisting        ? Option::kSkipExisting
                       : run.shards              ? Option::kShard
                                                 : Option::kHelp;
  if (given == Option::kHelp) return "";
  return LongOption(given) + " goes with " + LongOption(Option::kOutDir) + "=DIR";
}

// The operands of a run of many: the inputs, then the angle, which may be
// left out with --deskew (and every operand is then an input).
CommandLine ReadBatchOperands(CommandLine line, const std::vector<std::string>& operands) {
  std::vector<std::string> inputs = operands;
  const bool angleLast =
      !inputs.empty() && ReadsAsAngle(inputs.back()) && (inputs.size() > 1 || !line.run.inputsFrom.empty());
  if (line.run.skew == SkewUse::kNone || angleLast) {
    if (inputs.empty()) {
      line.request = CommandLine::Request::kMisuse;
      line.complaint = "the angle is missing: expected the input files and the angle in degrees";
      return line;
    }
    ReadAngle(inputs.back(), line);
    inputs.pop_back();
  }
  for (const std::string& input : inputs) {
    if (input == "-") {
      line.request = CommandLine::Request::kMisuse;
      line.complaint = "standard input cannot be one of the inputs of " + LongOption(Option::kOutDir) +
                       "; give the pictures' names (" + LongOption(Option::kInputsFrom) + "=- reads names)";
      return line;
    }
  }
  if (inputs.empty() && line.run.inputsFrom.empty() && line.request == CommandLine::Request::kRun) {
    line.request = CommandLine::Request::kMisuse;
    line.complaint = "no input given: expected the input files and the angle in degrees";
  }
  line.run.inputs = inputs;
  return line;
}

// `line` made a misuse that `complaint` explains (the usage follows it).
CommandLine MarkMisuse(CommandLine line, const std::string& complaint) {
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
    static const std::vector<KnownOption> known = KnownOptions();
    scanned = ScanCommandLine(arguments, known);
  }
  const std::string firstMisuse = ApplyAll(scanned, line);
  if (!firstMisuse.empty()) return MarkMisuse(line, firstMisuse);
  if (line.request != CommandLine::Request::kRun) return line;
  if (line.run.IsBatch()) {
    std::string complaint = BatchComplaint(line.run);
    if (complaint.empty()) complaint = OrientComplaint(line.run);
    if (!complaint.empty()) return MarkMisuse(line, complaint);
    return ReadBatchOperands(line, scanned.operands);
  }
  const std::string batchOnly = BatchOnlyComplaint(line.run);
  if (!batchOnly.empty()) return MarkMisuse(line, batchOnly);
  const std::string countComplaint = CountComplaint(scanned.operands, line.run.skew);
  if (!countComplaint.empty()) return MarkMisuse(line, countComplaint);
  const std::string orientComplaint = OrientComplaint(line.run);
  if (!orientComplaint.empty()) return MarkMisuse(line, orientComplaint);
  line.run.input = scanned.operands[0];
  if (scanned.operands.size() == 2) ReadAngle(scanned.operands[1], line);
  return line;
}
