// The program's options, in one table: each option's names, the value it
// takes, its help and where the value goes among the run's choices. The
// command line is read with it and the help is written from it.
#ifndef ZEM_CLI_OPTION_TABLE_H
#define ZEM_CLI_OPTION_TABLE_H

#include "options/run_options.h"

#include <string>
#include <vector>

// Every option, for the code that names one (in a message) or acts on one.
enum class Option {
  kOutput,
  kBackground,
  kQuality,
  kFullColour,
  kCompression,
  kFilter,
  kThreads,
  kFindSkew,
  kFindOrientation,
  kDeskew,
  kOrient,
  kVerbose,
  kCrop,
  kQuiet,
  kProgress,
  kNoAutoOrient,
  kOutDir,
  kFormat,
  kInputsFrom,
  kNull,
  kMemory,
  kSkipExisting,
  kShard,
  kHelp,
  kVersion
};

struct OptionRow {
  Option id;
  const char* longName;  // without the dashes
  char shortName;        // 0 for none
  const char* value;     // what the help calls the value ("FILE"); null for an option without one
  std::string help;      // the help's lines, '\n' between them
  // Puts the option into `run`: its value, read; false when the value is
  // not one the option takes. Null for --help and --version, which answer
  // instead of running.
  bool (*put)(const std::string& value, RunOptions& run);
  const char* refused;          // what a refused value "is not" ("a quality")
  std::string accepted;         // the refusal's advice ("give a whole number from 1 to 100")
  const char* alias = nullptr;  // another long name for it ("full-color")
  // An ambiguous cut name lists its candidates in this order, as the
  // program always has, while the help follows the table.
  int listed = 0;
};

// The options, in the order the help shows them.
const std::vector<OptionRow>& OptionTable();

const OptionRow& RowOf(Option id);

// The option as written on a command line: "--crop", "-b".
std::string LongOption(Option id);
std::string ShortOption(Option id);

#endif
