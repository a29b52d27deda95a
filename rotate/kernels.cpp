/*
 * Evaluates a cubic or windowed-sinc curve at the distances of the samples around a position and
 * scales the results into blending weights; KernelRadius sets how many there are, so its switch
 * and KernelAt's must agree.
 */
#include "kernels.h"

#include <cmath>

namespace zem {
namespace {

const double kPi = 3.14159265358979323846;

double Sinc(double x) { return x == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x); }

double Keys(double x) {
  const double a = -0.5, d = std::fabs(x);
  if (d < 1) return ((a + 2) * d - (a + 3)) * d * d + 1;
  if (d < 2) return ((a * d - 5 * a) * d + 8 * a) * d - 4 * a;
  return 0;
}

double Lanczos(double x, int lobes) { return std::fabs(x) < lobes ? Sinc(x) * Sinc(x / lobes) : 0.0; }

double KernelAt(ZEM_Filter filter, double x) {
  switch (filter) {
    case ZEM_FILTER_CUBIC: return Keys(x);
    case ZEM_FILTER_LANCZOS3: return Lanczos(x, 3);
    default: return Lanczos(x, 8);
  }
}

}  // namespace

int KernelRadius(ZEM_Filter filter) {
  switch (filter) {
    case ZEM_FILTER_CUBIC: return 2;
    case ZEM_FILTER_LANCZOS3: return 3;
    case ZEM_FILTER_BEST: return 8;
    default: return 0;
  }
}

void ShiftWeights(ZEM_Filter filter, double fraction, float* weights) {
  const int radius = KernelRadius(filter);
  // Sixteen is twice the largest radius, 8; a wider kernel needs a larger array.
  double raw[16], sum = 0;
  for (int i = 0; i < 2 * radius; ++i) {
    // With radius 2 and fraction 0.25 the distances are 1.25, 0.25, -0.75 and -1.75.
    raw[i] = KernelAt(filter, fraction - (1 - radius + i));
    sum += raw[i];
  }
  for (int i = 0; i < 2 * radius; ++i) weights[i] = static_cast<float>(raw[i] / sum);
}

}  // namespace zem
