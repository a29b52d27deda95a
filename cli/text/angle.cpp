#include "text/angle.h"

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// A private "C" locale, so that the decimal separator is always the dot.
double ClassicStrtod(const char* text) {
  static const locale_t classic = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
  if (classic == locale_t(0)) return std::strtod(text, nullptr);
  return strtod_l(text, nullptr, classic);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where a decimal number that begins at `at` ends (separator `point`), or
// nullptr when none begins there.
const char* EndOfNumber(const char* at, char point) {
  if (*at == '+' || *at == '-') ++at;
  int digits = 0;
  while (IsDigit(*at)) ++at, ++digits;
  if (*at == point) {
    ++at;
    while (IsDigit(*at)) ++at, ++digits;
  }
  if (digits == 0) return nullptr;
  if (*at == 'e' || *at == 'E') {
    const char* exponent = at + 1;
    if (*exponent == '+' || *exponent == '-') ++exponent;
    if (!IsDigit(*exponent)) return nullptr;
    while (IsDigit(*exponent)) ++exponent;
    at = exponent;
  }
  return at;
}

// True when `text` is a whole number with separator `point` and blanks
// around it; `start` is where the number begins.
bool IsWholeNumber(const char* text, char point, const char*& start) {
  while (IsBlank(*text)) ++text;
  start = text;
  const char* end = EndOfNumber(text, point);
  if (!end) return false;
  while (IsBlank(*end)) ++end;
  return *end == '\0';
}

}  // namespace

AngleText ParseAngle(const char* text, double& degrees) {
  const char* start = nullptr;
  if (IsWholeNumber(text, '.', start)) {
    degrees = ClassicStrtod(start);
    return AngleText::kNumber;
  }
  return IsWholeNumber(text, ',', start) ? AngleText::kDecimalComma : AngleText::kNotANumber;
}

bool IsUsableAngle(double angle) { return std::isfinite(angle); }
