/*
 * Turns a colour argument into four channel bytes. ParseColour trims and lower-cases the text
 * once, then tries the two words for transparent, the CSS names, and last the hex or the function
 * form, chosen by a leading '#'. The helpers rely on that preparation: they compare with
 * lower-case letters only and expect text that is not empty. The result is assigned only when the
 * whole text has been accepted, so a failure leaves the caller's colour unchanged.
 */
#include "text/colour.h"

#include "text/css_colour_names.h"

#include <cmath>
#include <string>
#include <vector>

const char kColourForms[] =
    "give a colour name of CSS (red, teal, rebeccapurple ...), #rgb, #rgba, #rrggbb, #rrggbbaa, "
    "rgb(r,g,b) or rgba(r,g,b,a) with r, g, b from 0 to 255 and a from 0 to 1, or none (transparent)";

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Trimmed(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return text;
}

// Gives -1 for anything but a digit or a to f; capitals must have been lowered before.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa", in lower case.
bool ReadHex(const std::string& text, Colour& colour) {
  // Needs at least one character, as the size is unsigned and 0 - 1 would wrap round.
  const std::size_t digits = text.size() - 1;
  if (text[0] != '#' || (digits != 3 && digits != 4 && digits != 6 && digits != 8)) return false;
  const std::size_t width = digits <= 4 ? 1 : 2;  // digits per channel
  // Alpha starts opaque and stays so when only three channels are given.
  unsigned char channels[4] = {0, 0, 0, 255};
  for (std::size_t k = 0; k < digits / width; ++k) {
    int value = 0;
    for (std::size_t d = 0; d < width; ++d) {
      const int digit = HexDigit(text[1 + k * width + d]);
      if (digit < 0) return false;
      value = value * 16 + digit;
    }
    // A single digit stands for itself doubled, and 17 is 0x11: "#f80" gives 255, 136, 0.
    channels[k] = static_cast<unsigned char>(width == 1 ? value * 17 : value);
  }
  colour = {channels[0], channels[1], channels[2], channels[3]};
  return true;
}

// A plain decimal number, digits with at most one dot, and a per-cent
// sign after it or not; the dot whatever the locale.
bool ReadNumber(const std::string& text, double& number, bool& percent) {
  std::size_t at = 0, digits = 0;
  double whole = 0, scale = 1;
  bool afterDot = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (IsDigit(c)) {
      ++digits;
      // Digits gather as one integer while the scale follows the dot: "12.5" ends as 125 * 0.1.
      if (afterDot) scale /= 10;
      whole = whole * 10 + (c - '0');
    } else if (c == '.' && !afterDot) {
      afterDot = true;
    } else {
      break;
    }
  }
  // True only when the sign is the very last character; at the end of the text the first test
  // fails and text[at] is not read.
  percent = at + 1 == text.size() && text[at] == '%';
  if (digits == 0 || (at != text.size() && !percent)) return false;
  number = whole * scale;
  return true;
}

// One channel: 0 to `top` (255 for colours, 1 for alpha), or 0% to 100%.
bool ReadChannel(const std::string& text, double top, unsigned char& channel) {
  double number = 0;
  bool percent = false;
  if (!ReadNumber(Trimmed(text), number, percent)) return false;
  // Both forms become a share of the full range: 50% and an alpha of 0.5 each give 127.5, rounded
  // to 128. No test for negatives is needed, since ReadNumber accepts no sign.
  const double fraction = percent ? number / 100 : number / top;
  if (fraction > 1) return false;
  channel = static_cast<unsigned char>(std::lround(fraction * 255));
  return true;
}

// `text` cut at every `separator`, or at runs of blanks for ' '.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces(1);
  for (char c : text) {
    const bool splits = separator == ' ' ? IsBlank(c) : c == separator;
    if (!splits) {
      // Blanks in a run add no empty pieces, but other separators keep them: "1,,2" yields an
      // empty middle piece, which ReadNumber later rejects for having no digits.
      pieces.back() += c;
    } else if (separator != ' ' || !pieces.back().empty()) {
      pieces.emplace_back();
    }
  }
  // Trailing blanks have opened a piece that nothing filled.
  if (separator == ' ' && pieces.back().empty()) pieces.pop_back();
  return pieces;
}

// The values between the brackets: "r, g, b" or "r, g, b, a"; or "r g b"
// or "r g b / a". Empty when they are neither.
std::vector<std::string> Values(const std::string& inside) {
  // The count is left to the caller here. A slash after commas is not split off, so "1,2,3 / 0.5"
  // fails when "3 / 0.5" is read as a number.
  if (inside.find(',') != std::string::npos) return Split(inside, ',');
  const std::vector<std::string> halves = Split(inside, '/');
  if (halves.size() > 2) return {};
  std::vector<std::string> values = Split(halves[0], ' ');
  // Checked before alpha is added, or "1 2 / 3" would pass as three colour channels.
  if (values.size() != 3) return {};
  if (halves.size() == 2) values.push_back(halves[1]);
  return values;
}

// "rgb(...)" or "rgba(...)", in lower case.
bool ReadFunction(const std::string& text, Colour& colour) {
  const std::size_t open = text.find('(');
  if (open == std::string::npos || text.back() != ')') return false;
  const std::string name = Trimmed(text.substr(0, open));
  if (name != "rgb" && name != "rgba") return false;
  // The length leaves out the closing bracket: in "rgb(1,2,3)" the '(' is at 3 of 10 characters,
  // so 5 are taken from position 4.
  const std::vector<std::string> values = Values(text.substr(open + 1, text.size() - open - 2));
  if (values.size() != 3 && values.size() != 4) return false;
  unsigned char channels[4] = {0, 0, 0, 255};
  for (std::size_t k = 0; k < values.size(); ++k) {
    // Either name takes three or four values; the fourth is alpha and runs to 1 instead of 255.
    if (!ReadChannel(values[k], k < 3 ? 255 : 1, channels[k])) return false;
  }
  colour = {channels[0], channels[1], channels[2], channels[3]};
  return true;
}

}  // namespace

bool ParseColour(const char* text, Colour& colour) {
  const std::string wanted = LowerCase(Trimmed(text));
  if (wanted.empty()) return false;
  if (wanted == "none" || wanted == "transparent") {
    colour = {0, 0, 0, 0};
    return true;
  }
  if (const CssColourName* named = FindCssColourName(wanted)) {
    colour = {named->red, named->green, named->blue, 255};
    return true;
  }
  return wanted[0] == '#' ? ReadHex(wanted, colour) : ReadFunction(wanted, colour);
}
