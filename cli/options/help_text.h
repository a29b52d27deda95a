// The usage line and the help.
#ifndef ZEM_CLI_HELP_TEXT_H
#define ZEM_CLI_HELP_TEXT_H

extern const char kUsage[];
extern const char kHelp[];  // begins with the usage

#endif
