/*
 * Evaluates the kernels in double and turns one fractional shift into normalised float weights.
 */
#include "kernels.h"

#include "filter_table.h"

#include <cmath>

namespace zem {
namespace {

const double kPi = 3.14159265358979323846;

// Fraction 0 puts a tap exactly at 0, where 0 / 0 would make every weight NaN.
double Sinc(double x) { return x == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x); }

double Lanczos(double x, int lobes) { return std::fabs(x) < lobes ? Sinc(x) * Sinc(x / lobes) : 0.0; }

}  // namespace

double KeysCubic(double x) {
  const double a = -0.5, d = std::fabs(x);
  if (d < 1) return ((a + 2) * d - (a + 3)) * d * d + 1;
  if (d < 2) return ((a * d - 5 * a) * d + 8 * a) * d - 4 * a;
  return 0;
}

double Lanczos3(double x) { return Lanczos(x, 3); }

double Lanczos8(double x) { return Lanczos(x, 8); }

void ShiftWeights(const FilterRow& filter, double fraction, float* weights) {
  const int taps = 2 * filter.radius;
  // With radius 2 and fraction 0.25 the taps lie at 1.25, 0.25, -0.75 and -1.75.
  auto tap = [&](int i) { return filter.kernel(fraction - (1 - filter.radius + i)); };
  // Lanczos taps alone don't add up to exactly 1.
  double sum = 0;
  for (int i = 0; i < taps; ++i) sum += tap(i);
  for (int i = 0; i < taps; ++i) weights[i] = static_cast<float>(tap(i) / sum);
}

}  // namespace zem
