#include "text/colour.h"

#include <cstring>

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool HexByte(const char* two, unsigned char& byte) {
  const int high = HexDigit(two[0]), low = high < 0 ? -1 : HexDigit(two[1]);
  if (low < 0) return false;
  byte = static_cast<unsigned char>(high * 16 + low);
  return true;
}

struct Named {
  const char* name;
  Colour colour;
};
const Named kNamed[] = {{"white", {255, 255, 255, 255}}, {"black", {0, 0, 0, 255}}, {"none", {0, 0, 0, 0}}};

}  // namespace

bool ParseColour(const char* text, Colour& colour) {
  for (const Named& named : kNamed) {
    if (std::strcmp(text, named.name) == 0) {
      colour = named.colour;
      return true;
    }
  }
  const std::size_t length = std::strlen(text);
  if (text[0] != '#' || (length != 7 && length != 9)) return false;
  colour.alpha = 255;
  return HexByte(text + 1, colour.red) && HexByte(text + 3, colour.green) && HexByte(text + 5, colour.blue) &&
         (length == 7 || HexByte(text + 7, colour.alpha));
}
