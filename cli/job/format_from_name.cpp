/*
 * Looks up a format by extension, searching from the last slash, so "a.png/b" has none.
 */
#include "job/format_from_name.h"

#include <cstring>
#include <string>

FREE_IMAGE_FORMAT FormatFromName(const char* name) {
  const char* base = std::strrchr(name, '/');
  const char* dot = std::strrchr(base ? base : name, '.');
  if (!dot || std::strlen(dot) > 16) return FIF_UNKNOWN;
  return FreeImage_GetFIFFromFilename((std::string("x") + dot).c_str());
}
