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
  double reach = 0;                  // the largest distance of a point from the centre
  double weight = 0;                 // the sum of the weights
  int columns = 1;                   // see SplitIntoColumns
  std::vector<std::uint8_t> column;  // each point's, when there are several
};
InkPoints PointsOf(const InkMap& map);

// Finds the columns of text that lines at `angle` degrees run in: the
// gutters are stretches along the lines, at least a fiftieth of the ink's
// extent wide, where the ink (smoothed over a hundredth of it) stays under
// a tenth of its median. Each point is given the column it lies in (at
// most kMostColumns); without gutters, the page is one column.
const int kMostColumns = 8;
void SplitIntoColumns(InkPoints& ink, double angle);

// How sharply the ink falls into lines running at `angle` degrees
// (counter-clockwise from the rows): the ink is projected onto the lines'
// normal in bins one cell wide, each point split between its two nearest
// bins, and the bins are scored:
//   - kSteps: the sum of the squared differences of adjacent bins. Lines
//     along the angle give sharp steps; the score falls off steeply once
//     the lines spread over more than a bin, which makes it the measure to
//     find the peak with, but it hardly changes while they spread less.
//   - kSquares: the sum of the squared bins, which falls off as soon as
//     the lines spread at all: the measure to place the top of the peak.
// Each column of SplitIntoColumns has a profile of its own, and the score
// is the sum of theirs: lines of side-by-side columns need not line up
// with each other. `profile` is working storage.
enum class Measure { kSteps, kSquares };
double ProfileScore(const InkPoints& ink, double angle, Measure measure, std::vector<float>& profile);

}  // namespace zem

#endif
