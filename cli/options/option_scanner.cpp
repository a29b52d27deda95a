/*
 * Sorts arguments into options with their values and operands, against a table the caller
 * supplies. Scan walks them once; ReadLong and ReadShort look the option up and leave one that
 * needs a value to Take, which may use up the following argument by moving the shared index on. A
 * misuse does not stop the walk: the first is kept, and options after it are still recorded.
 */
#include "options/option_scanner.h"

#include "text/angle.h"
#include "text/shown_text.h"

#include <cstring>

namespace {

class Scanner {
 public:
  Scanner(const std::vector<std::string>& arguments, const std::vector<KnownOption>& table)
      : arguments_(arguments), table_(table) {}

  ScannedLine Scan() {
    bool optionsEnded = false;
    // The index moves in the body: past the argument itself, and past one more when Take uses that
    // as a value.
    for (next_ = 0; next_ < arguments_.size();) {
      const std::string& argument = arguments_[next_++];
      if (!optionsEnded && argument == "--") {
        optionsEnded = true;
      } else if (optionsEnded || !LooksLikeOption(argument)) {
        line_.operands.push_back(argument);
      } else if (argument.compare(0, 2, "--") == 0) {
        ReadLong(argument);
      } else {
        ReadShort(argument);
      }
    }
    return line_;
  }

 private:
  // A lone "-" is an operand, and so is whatever ParseAngle does not call kNotANumber: -30 is an
  // angle, not joined short options.
  static bool LooksLikeOption(const std::string& argument) {
    if (argument.size() < 2 || argument[0] != '-') return false;
    double number = 0;
    return ParseAngle(argument.c_str(), number) == AngleText::kNotANumber;
  }

  void Misuse(const std::string& what) {
    // Later misuses are dropped: for -h -x -y, with x and y unknown, the one kept is -x, and
    // misuseAfter is 1 for the -h before it.
    if (!line_.misuse.empty()) return;
    line_.misuse = what;
    line_.misuseAfter = line_.options.size();
  }

  // The value of `name`: `attached` when given ("--name=value", "-ovalue"),
  // or else the next argument, whatever it is.
  void Take(const KnownOption& known, const std::string& name, const std::string* attached) {
    if (attached) {
      line_.options.push_back({known.id, name, *attached});
    } else if (next_ < arguments_.size()) {
      // Taken unseen, even when it is "--" or begins with a dash; only the end of the arguments
      // leaves a value missing.
      line_.options.push_back({known.id, name, arguments_[next_++]});
    } else {
      Misuse("option " + ShowValue(name) + " needs a value");
    }
  }

  // The option that `name` (without dashes) is, or begins the name of
  // alone; null after noting a misuse.
  const KnownOption* FindLong(const std::string& name, const std::string& written) {
    // "--=value" comes here with an empty name, which would otherwise count as the beginning of
    // every long name.
    if (name.empty()) {
      Misuse("unknown option " + ShowValue(written));
      return nullptr;
    }
    const KnownOption* found = nullptr;
    std::string candidates;
    bool ambiguous = false;
    for (const KnownOption& known : table_) {
      if (!known.longName || std::strncmp(known.longName, name.c_str(), name.size()) != 0) continue;
      // A full name wins at once, even when it also begins others already seen: "out" is itself
      // beside "output" and "out-dir".
      if (name == known.longName) return &known;
      // Two spellings that share an id are one option, so a cut name that fits both is not
      // ambiguous.
      if (found && found->id != known.id) ambiguous = true;
      if (!found || found->id != known.id)
        candidates += std::string(candidates.empty() ? "" : ", ") + "--" + known.longName;
      if (!found) found = &known;
    }
    if (!found) Misuse("unknown option " + ShowValue(written));
    if (ambiguous) Misuse("option " + ShowValue(written) + " is ambiguous: " + candidates);
    return ambiguous ? nullptr : found;
  }

  void ReadLong(const std::string& argument) {
    const std::size_t equals = argument.find('=');
    const std::string written = argument.substr(0, equals);
    const KnownOption* known = FindLong(written.substr(2), written);
    if (!known) return;
    const std::string value = equals == std::string::npos ? "" : argument.substr(equals + 1);
    if (known->takesValue) {
      // "--name=" passes an empty value, not null, so Take does not reach for the next argument.
      Take(*known, written, equals == std::string::npos ? nullptr : &value);
    } else if (equals != std::string::npos) {
      Misuse("option " + ShowValue(written) + " takes no value");
    } else {
      line_.options.push_back({known->id, written, ""});
    }
  }

  const KnownOption* FindShort(char name) const {
    for (const KnownOption& known : table_) {
      if (known.shortName && known.shortName == name) return &known;
    }
    return nullptr;
  }

  void ReadShort(const std::string& argument) {
    for (std::size_t at = 1; at < argument.size(); ++at) {
      const std::string written = std::string("-") + argument[at];
      const KnownOption* known = FindShort(argument[at]);
      if (!known) {
        Misuse("unknown option " + ShowValue(written));
        return;  // what follows in this argument cannot be read with any confidence
      }
      if (!known->takesValue) {
        line_.options.push_back({known->id, written, ""});
        continue;
      }
      // What follows the letter is its value: -q90 gives "90", and -hq 90 records h, finds nothing
      // after q and takes the next argument.
      const std::string rest = argument.substr(at + 1);
      Take(*known, written, rest.empty() ? nullptr : &rest);
      return;
    }
  }

  const std::vector<std::string>& arguments_;
  const std::vector<KnownOption>& table_;
  std::size_t next_ = 0;
  ScannedLine line_;
};

}  // namespace

ScannedLine ScanCommandLine(const std::vector<std::string>& arguments, const std::vector<KnownOption>& table) {
  return Scanner(arguments, table).Scan();
}
