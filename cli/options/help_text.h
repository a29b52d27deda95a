// The usage line and the help.
#ifndef ZEM_CLI_HELP_TEXT_H
#define ZEM_CLI_HELP_TEXT_H

#include <string>

extern const char kUsage[];

// The help, which begins with the usage.
std::string HelpText();

// The filters the engine has, as --filter takes them: "classic, cubic ...
// or best".
std::string FilterNames();

#endif
