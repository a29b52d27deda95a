// Projection profiles of a page's ink: how sharply the ink falls into
// lines when read along a direction.
#ifndef ZEM_ROTATE_SKEW_PROFILE_H
#define ZEM_ROTATE_SKEW_PROFILE_H

#include "skew_ink.h"

#include <vector>

namespace zem {

// The inked cells of an InkMap as points about the map's centre, in
// cells, each with its count as weight.
struct InkPoint {
  float x, y, weight;
};
struct InkPoints {
  std::vector<InkPoint> points;
  double reach = 0;  // the largest distance of a point from the centre
  double weight = 0; // the sum of the weights
};
InkPoints PointsOf(const InkMap& map);

// How sharply the ink falls into lines running at `angle` degrees
// (counter-clockwise from the rows): the ink is projected onto the line's
// normal in bins one cell wide, each point split between its two nearest
// bins, and the score is the sum of the squared differences of adjacent
// bins. Lines of text along the angle give sharp steps and a high score.
// With several `strips`, the points are split along the lines into that
// many strips of equal width, each with a profile of its own, and the
// score is the sum of theirs: lines of side-by-side columns need not line
// up with each other. `profile` is working storage.
double ProfileScore(const InkPoints& ink, double angle, int strips, std::vector<float>& profile);

}  // namespace zem

#endif
