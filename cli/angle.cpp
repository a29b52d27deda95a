#include "angle.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

double ReadAngle(const char* text) {
  // A private "C" locale, so that the decimal separator is always the dot.
  static const locale_t classic = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
  if (classic == locale_t(0)) return std::strtod(text, nullptr);
  return strtod_l(text, nullptr, classic);
}

bool IsUsableAngle(double angle) {
  return (angle < 0.0 || angle > 0.0) && std::isfinite(angle);
}
