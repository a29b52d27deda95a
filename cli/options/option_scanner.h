// Reading a command line in the GNU manner: options and operands in any
// order.
#ifndef ZEM_CLI_OPTION_SCANNER_H
#define ZEM_CLI_OPTION_SCANNER_H

#include <string>
#include <vector>

struct KnownOption {
  const char* longName;  // without the dashes; null for none
  char shortName;        // 0 for none
  bool takesValue;
  int id;  // what the option stands for; aliases share one
};

struct ScannedOption {
  int id;
  std::string name;   // as written, without any "=value": "-o", "--out"
  std::string value;  // for an option that takes one
};

struct ScannedLine {
  std::vector<ScannedOption> options;  // in the order given
  std::vector<std::string> operands;   // in the order given
  std::string misuse;                  // the first misuse, as "unknown option '-x'", or ""
  std::size_t misuseAfter = 0;         // how many of `options` came before it
};

// Reads `arguments` as options and operands:
//   - options may stand before, between and after the operands; "--" ends
//     them, and everything after it is an operand;
//   - "-", and an argument that reads as a number ("-30", "-1.5", "-1,5"),
//     are operands;
//   - "--name=value" or "--name value"; a long name may be cut short while
//     it still names one option ("--out" for "--output");
//   - "-ovalue" or "-o value"; short options without values may be joined
//     ("-hq 90" is "-h -q 90").
// A misuse (an unknown or ambiguous option, a missing value, a value given
// to an option that takes none) is noted and reading goes on, so that the
// options after it are still known (where messages go may depend on them).
ScannedLine ScanCommandLine(const std::vector<std::string>& arguments, const std::vector<KnownOption>& table);

#endif
