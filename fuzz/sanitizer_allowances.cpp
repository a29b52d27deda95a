// Prints, on one line, what this build loosens in the working process's
// sandbox (process/sanitizer_allowances.h), or "nothing": for the fuzzing
// script's output.
#include "process/sanitizer_allowances.h"

#include <cstdio>
#include <string>

int main() {
  std::string line;
  for (const SanitizerAllowance& allowance : SanitizerAllowances()) {
    if (!line.empty()) line += ", ";
    line += allowance.name;
  }
  std::printf("%s\n", line.empty() ? "nothing" : line.c_str());
  return 0;
}
