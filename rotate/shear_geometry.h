// The sizes and shifts of the three shears of a turn by a residual angle.
#ifndef ZEM_ROTATE_SHEAR_GEOMETRY_H
#define ZEM_ROTATE_SHEAR_GEOMETRY_H

#include <FreeImage.h>

#include <cmath>

namespace zem {

const double kRadiansPerDegree = 0.017453292519943295;

// The three shears of a turn by `angle` degrees of a width x height picture
// (as turned by the quarter turns first): the angle's sine, half-angle
// tangent and cosine, and the sizes of the two intermediates and the
// result, each computed in one fixed order of double operations.
struct ShearGeometry {
  double sine, tangent, cosine;
  long long width, height;

  // round(|tangent| H) + W: pass 1 moves rows right.
  long long FirstWidth() const { return width + static_cast<long long>(std::fabs(tangent) * height + 0.5); }
  // round(cos H + W |sin|) + 1: pass 2 moves columns up.
  long long SecondHeight() const { return static_cast<long long>(cosine * height + width * std::fabs(sine) + 0.5) + 1; }
  // round(|sin| H + W cos) + 1: pass 3 moves rows right again.
  long long ResultWidth() const { return static_cast<long long>(std::fabs(sine) * height + width * cosine + 0.5) + 1; }
};
ShearGeometry GeometryOf(FIBITMAP* image, double angle, int turns);

// Whether every image of those shears has sides of 1 to kMaxCanvasSide.
bool ShearCanvasFits(const ShearGeometry& geometry);

// A shift of `shift` pixels as a whole-pixel offset, floor(d), and a weight in
// 256ths of a pixel, 1..255, for the shears. With wholePixels the shift is
// rounded to the nearest pixel, with weight 1 (no blending).
struct Shift {
  int offset;
  int weight;
};
inline Shift SplitShift(double shift, bool wholePixels) {
  if (wholePixels) return {static_cast<int>(std::floor(shift + 0.5)), 1};
  const int offset = static_cast<int>(std::floor(shift));
  const int weight = static_cast<int>((shift - offset) * 255.0 + 1.0);
  // shift - offset rounds to exactly 1.0 only for a tiny negative shift:
  // that row or column is really not moved at all.
  if (weight == 256) return {offset + 1, 1};
  return {offset, weight};
}

}  // namespace zem

#endif
