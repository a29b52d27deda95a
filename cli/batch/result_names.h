// Where each input's result goes in a run of many, and the refusals that
// come before any work: two inputs with one result, or a result that would
// replace an input.
#ifndef ZEM_CLI_RESULT_NAMES_H
#define ZEM_CLI_RESULT_NAMES_H

#include <string>
#include <vector>

struct BatchItem {
  std::string input;
  std::string output;  // DIR/<the input's name, its ending replaced>
};

// `folder`/<the last part of `input`, its ending (from the last dot, when
// that is not the name's first character) replaced by "." `ending`>.
std::string ResultName(const std::string& folder, const std::string& input, const std::string& ending);

// Every input with its result's name.
std::vector<BatchItem> ItemsFor(const std::vector<std::string>& inputs, const std::string& folder,
                                const std::string& ending);

// False, with `name` and `reason` making the line that names both, when two
// items have the same result or a result is one of the inputs (the same
// file, by any name).
bool CheckResultNames(const std::vector<BatchItem>& items, std::string& name, std::string& reason);

#endif
