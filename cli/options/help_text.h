// The usage line and the help.
#ifndef ZEM_CLI_HELP_TEXT_H
#define ZEM_CLI_HELP_TEXT_H

#include <string>

extern const char kUsage[];
extern const std::string kHelp;  // begins with the usage

#endif
