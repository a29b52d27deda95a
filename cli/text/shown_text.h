// Text from outside (file names, library messages) made safe for a terminal.
#ifndef ZEM_CLI_SHOWN_TEXT_H
#define ZEM_CLI_SHOWN_TEXT_H

#include <string>

// `text` with control characters, bytes that are not UTF-8 and UTF-8 encoded
// C1 controls written as escapes (\n, \t, \r, \e, \xHH), and backslashes
// doubled when anything is escaped. Plain text comes back unchanged.
std::string EscapeControls(const std::string& text);

// A file name as error lines show it: unchanged when it holds nothing to
// escape, otherwise in the shell's $'...' quoting, so that it can be pasted
// back into a command and can never move the cursor or recolour a terminal.
std::string ShowName(const std::string& name);

// A value from the command line (an option, its value, an argument) as
// messages show it: in single quotes when it holds nothing to escape,
// otherwise in the $'...' quoting of ShowName; either way cut, at a
// character's end, after kShownValueBytes bytes, with "..." and the
// value's whole length after the closing quote.
std::string ShowValue(const std::string& value);
constexpr std::size_t kShownValueBytes = 60;

#endif
