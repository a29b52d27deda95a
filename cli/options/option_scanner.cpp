#include "options/option_scanner.h"

#include "text/angle.h"
#include "text/shown_text.h"

#include <cstring>

namespace {

class Scanner {
 public:
  Scanner(const std::vector<std::string>& arguments, const std::vector<OptionSpec>& specs)
      : arguments_(arguments), specs_(specs) {}

  ScannedLine Scan() {
    bool optionsEnded = false;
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
  static bool LooksLikeOption(const std::string& argument) {
    if (argument.size() < 2 || argument[0] != '-') return false;
    double number = 0;
    return ParseAngle(argument.c_str(), number) == AngleText::kNotANumber;
  }

  void Misuse(const std::string& what) {
    if (!line_.misuse.empty()) return;
    line_.misuse = what;
    line_.misuseAfter = line_.options.size();
  }

  // The value of `name`: `attached` when given ("--name=value", "-ovalue"),
  // or else the next argument, whatever it is.
  void Take(const OptionSpec& spec, const std::string& name, const std::string* attached) {
    if (attached) {
      line_.options.push_back({spec.id, name, *attached});
    } else if (next_ < arguments_.size()) {
      line_.options.push_back({spec.id, name, arguments_[next_++]});
    } else {
      Misuse("option " + ShowValue(name) + " needs a value");
    }
  }

  // The option that `name` (without dashes) is, or begins the name of
  // alone; null after noting a misuse.
  const OptionSpec* FindLong(const std::string& name, const std::string& written) {
    if (name.empty()) {
      Misuse("unknown option " + ShowValue(written));
      return nullptr;
    }
    const OptionSpec* found = nullptr;
    std::string candidates;
    bool ambiguous = false;
    for (const OptionSpec& spec : specs_) {
      if (!spec.longName || std::strncmp(spec.longName, name.c_str(), name.size()) != 0) continue;
      if (name == spec.longName) return &spec;
      if (found && found->id != spec.id) ambiguous = true;
      if (!found || found->id != spec.id) candidates += std::string(candidates.empty() ? "" : ", ") + "--" + spec.longName;
      if (!found) found = &spec;
    }
    if (!found) Misuse("unknown option " + ShowValue(written));
    if (ambiguous) Misuse("option " + ShowValue(written) + " is ambiguous: " + candidates);
    return ambiguous ? nullptr : found;
  }

  void ReadLong(const std::string& argument) {
    const std::size_t equals = argument.find('=');
    const std::string written = argument.substr(0, equals);
    const OptionSpec* spec = FindLong(written.substr(2), written);
    if (!spec) return;
    const std::string value = equals == std::string::npos ? "" : argument.substr(equals + 1);
    if (spec->takesValue) {
      Take(*spec, written, equals == std::string::npos ? nullptr : &value);
    } else if (equals != std::string::npos) {
      Misuse("option " + ShowValue(written) + " takes no value");
    } else {
      line_.options.push_back({spec->id, written, ""});
    }
  }

  const OptionSpec* FindShort(char name) const {
    for (const OptionSpec& spec : specs_) {
      if (spec.shortName && spec.shortName == name) return &spec;
    }
    return nullptr;
  }

  void ReadShort(const std::string& argument) {
    for (std::size_t at = 1; at < argument.size(); ++at) {
      const std::string written = std::string("-") + argument[at];
      const OptionSpec* spec = FindShort(argument[at]);
      if (!spec) {
        Misuse("unknown option " + ShowValue(written));
        return;  // what follows in this argument cannot be read with any confidence
      }
      if (!spec->takesValue) {
        line_.options.push_back({spec->id, written, ""});
        continue;
      }
      const std::string rest = argument.substr(at + 1);
      Take(*spec, written, rest.empty() ? nullptr : &rest);
      return;
    }
  }

  const std::vector<std::string>& arguments_;
  const std::vector<OptionSpec>& specs_;
  std::size_t next_ = 0;
  ScannedLine line_;
};

}  // namespace

ScannedLine ScanCommandLine(const std::vector<std::string>& arguments, const std::vector<OptionSpec>& specs) {
  return Scanner(arguments, specs).Scan();
}
