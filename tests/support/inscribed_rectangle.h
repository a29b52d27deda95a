// The largest axis-aligned rectangle inside a w x h picture turned by an
// angle, in closed form and rounded down: what a crop window is measured
// against, by the engine's tests and the shortfall benchmark alike.
#ifndef ZEM_TESTS_INSCRIBED_RECTANGLE_H
#define ZEM_TESTS_INSCRIBED_RECTANGLE_H

#include <algorithm>
#include <cmath>

namespace fixtures {

// `angle` in degrees, either sense; `width` and `height` in whole pixels.
template <typename Count>
void ClosedForm(double W, double H, double angle, Count& width, Count& height) {
  const double r = angle * M_PI / 180, s = std::fabs(std::sin(r)), c = std::fabs(std::cos(r));
  const double longer = std::max(W, H), shorter = std::min(W, H);
  double w = 0, h = 0;
  if (shorter <= 2 * s * c * longer || std::fabs(s - c) < 1e-10) {
    w = W >= H ? shorter / (2 * s) : shorter / (2 * c);
    h = W >= H ? shorter / (2 * c) : shorter / (2 * s);
  } else {
    w = (W * c - H * s) / (c * c - s * s);
    h = (H * c - W * s) / (c * c - s * s);
  }
  width = Count(std::floor(w + 1e-9));
  height = Count(std::floor(h + 1e-9));
}

}  // namespace fixtures

#endif
