// The usage line and the help.
#ifndef ZEM_CLI_HELP_TEXT_H
#define ZEM_CLI_HELP_TEXT_H

#include <string>

extern const char kUsage[];

// Begins with the usage; every option's lines come from the option table.
std::string HelpText();

#endif
