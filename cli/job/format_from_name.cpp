/*
 * Cuts a path down to its last ending and asks the library about that alone.
 */
#include "job/format_from_name.h"

#include <cstring>
#include <string>

const char* NameEnding(const char* name) {
  const char* base = std::strrchr(name, '/');
  // Searching from the last slash ignores directory dots: "a.b/c" has no ending.
  const char* dot = std::strrchr(base ? base : name, '.');
  // The length counts the dot, so an ending has at most 15 characters.
  if (!dot || std::strlen(dot) > 16) return nullptr;
  return dot + 1;
}

FREE_IMAGE_FORMAT FormatFromName(const char* name) {
  const char* ending = NameEnding(name);
  if (!ending) return FIF_UNKNOWN;
  return FreeImage_GetFIFFromFilename((std::string("x.") + ending).c_str());
}
