// The 148 colour names of CSS.
#ifndef ZEM_CLI_CSS_COLOUR_NAMES_H
#define ZEM_CLI_CSS_COLOUR_NAMES_H

#include <string>

struct CssColourName {
  const char* name;  // lower case, as "rebeccapurple"
  unsigned char red, green, blue;
};

// The entry for `lowerCaseName`, or null when CSS has no colour of that
// name. Both spellings of grey ("gray", "slategrey" ...) are names.
const CssColourName* FindCssColourName(const std::string& lowerCaseName);

#endif
