// ZEM_FindSkew: a coarse sweep of projection profiles over every
// direction of a half turn, narrowed on finer grids.
#include "zem_rotate.h"

#include "skew_ink.h"
#include "skew_lines.h"
#include "skew_profile.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace zem {
namespace {

// The longer side of each grid, in cells: the finest, the one the
// narrowing starts on, and the sweep's.
const double kFineCells = 1200, kMiddleCells = 600, kSweepCells = 220;
// The sweep's cells are never wider than this, in pixels, whatever the
// page's size: lines closer than a few cells blur into one another, and
// lines of a given pitch in pixels must be found on every page size.
const double kLargestSweepCell = 16;
const double kSweepStep = 1;   // degrees
const double kLeastPeak = 10;  // the sweep's peak over its median score

int FactorFor(double side, double cells) { return std::max(1, int(std::lround(side / cells))); }

// Scores of `ink` at angles from `from` in `count` steps of `step`.
struct Scores {
  double from, step;
  std::vector<double> values;
  double AngleAt(std::size_t i) const { return from + step * double(i); }
  std::size_t Best() const { return std::size_t(std::max_element(values.begin(), values.end()) - values.begin()); }
};

Scores ScoresOf(const InkPoints& ink, double from, double step, int count, Measure measure,
                std::vector<float>& profile) {
  Scores scores{from, step, {}};
  scores.values.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) scores.values.push_back(ProfileScore(ink, from + step * i, measure, profile));
  return scores;
}

// The top of the least-squares parabola through the scores within `reach`
// steps of the best one, kept within those steps; the best angle itself
// when the scores do not bend down.
double ParabolaTop(const Scores& scores, int reach) {
  const std::size_t best = scores.Best();
  const std::size_t first = best >= std::size_t(reach) ? best - std::size_t(reach) : 0;
  const std::size_t last = std::min(scores.values.size() - 1, best + std::size_t(reach));
  if (last - first < 2) return scores.AngleAt(best);
  // In steps from the best angle, so that the sums stay well conditioned.
  double s[5] = {0, 0, 0, 0, 0}, t[3] = {0, 0, 0};
  for (std::size_t i = first; i <= last; ++i) {
    const double u = double(i) - double(best), v = scores.values[i];
    double power = 1;
    for (int k = 0; k < 5; ++k, power *= u) s[k] += power;
    t[0] += v;
    t[1] += u * v;
    t[2] += u * u * v;
  }
  // Normal equations for v = a u^2 + b u + c, solved by Cramer's rule.
  const double m[3][3] = {{s[4], s[3], s[2]}, {s[3], s[2], s[1]}, {s[2], s[1], s[0]}};
  auto det = [](const double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const double whole = det(m);
  if (whole == 0) return scores.AngleAt(best);
  double ma[3][3], mb[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) ma[r][c] = mb[r][c] = m[r][c];
    ma[r][0] = t[2 - r];
    mb[r][1] = t[2 - r];
  }
  const double a = det(ma) / whole, b = det(mb) / whole;
  if (!(a < 0)) return scores.AngleAt(best);
  const double top = std::clamp(-b / (2 * a), double(first) - double(best), double(last) - double(best));
  return scores.AngleAt(best) + top * scores.step;
}

double Median(std::vector<double> values) {
  const std::size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(middle), values.end());
  return values[middle];
}

// Narrows the angle of the lines in `ink` from `around`: scores at `count`
// steps of `step` each way and the parabola's top through the best and
// `fit` steps about it. When the best lies at an end of that range, the
// range moves there and is scored again, a few times at most.
double Narrowed(const InkPoints& ink, double around, double step, int count, int fit, Measure measure,
                std::vector<float>& profile) {
  for (int moves = 0;; ++moves) {
    const Scores scores = ScoresOf(ink, around - step * count, step, 2 * count + 1, measure, profile);
    const std::size_t best = scores.Best();
    const bool atEnd = best == 0 || best + 1 == scores.values.size();
    if (!atEnd || moves == 4) return ParabolaTop(scores, fit);
    around = scores.AngleAt(best);
  }
}

}  // namespace

ZEM_SkewResult FindLines(FIBITMAP* image, PageLines& found) {
  const double side = std::max(FreeImage_GetWidth(image), FreeImage_GetHeight(image));
  InkMap fine;
  switch (InkOf(image, FactorFor(side, kFineCells), fine)) {
    case InkResult::kInk: break;
    case InkResult::kNoInk: return ZEM_SKEW_NO_INK;
    case InkResult::kOnlyPhotos: return ZEM_SKEW_NO_LINES;
    case InkResult::kType: return ZEM_SKEW_NO_IMAGE;
    case InkResult::kNoMemory: return ZEM_SKEW_NO_MEMORY;
  }
  const double fineSide = std::max(fine.width, fine.height);
  // Each grid from the next finer one.
  const InkMap middle = Reduced(fine, FactorFor(fineSide, kMiddleCells));
  const double sweepCell = std::min(side / kSweepCells, kLargestSweepCell);
  const InkMap coarse = Reduced(middle, std::max(1, int(std::lround(sweepCell / middle.factor))));
  const InkPoints sweepInk = PointsOf(coarse);
  InkPoints middleInk = PointsOf(middle);
  InkPoints& fineInk = found.fineInk;
  fineInk = PointsOf(fine);
  if (fineInk.points.empty()) return ZEM_SKEW_NO_INK;

  std::vector<float> profile;
  // Lines at a and at a + 180 degrees are the same lines.
  const int sweepSteps = int(std::lround(180 / kSweepStep));
  const Scores sweep = ScoresOf(sweepInk, -90, kSweepStep, sweepSteps, Measure::kSteps, profile);
  const double peak = sweep.values[sweep.Best()], median = Median(sweep.values);
  if (!(peak > kLeastPeak * median)) return ZEM_SKEW_NO_LINES;
  found.confidence = peak / median;

  double lines = sweep.AngleAt(sweep.Best());
  // The columns are found again at each closer angle: a gutter narrowed
  // by an angle a little off may be missed at first.
  lines = Narrowed(middleInk, lines, 0.25, 4, 2, Measure::kSteps, profile);
  SplitIntoColumns(middleInk, lines);
  lines = Narrowed(middleInk, lines, 0.05, 5, 2, Measure::kSteps, profile);
  SplitIntoColumns(middleInk, lines);
  lines = Narrowed(middleInk, lines, 0.015, 4, 2, Measure::kSquares, profile);
  SplitIntoColumns(fineInk, lines);
  lines = Narrowed(fineInk, lines, 0.006, 4, 4, Measure::kSquares, profile);
  // The lines run at `lines` degrees counter-clockwise; turning by its
  // opposite levels them, and turning by that less the nearest quarter
  // turn lines them up with the rows or the columns.
  found.lines = lines;
  found.angle = std::remainder(-lines, 90.0);
  return ZEM_SKEW_FOUND;
}

}  // namespace zem

extern "C" ZEM_SkewResult ZEM_FindSkew(FIBITMAP* image, double* angle) {
  if (!image || !angle) return ZEM_SKEW_NO_IMAGE;
  try {
    zem::PageLines found;
    const ZEM_SkewResult result = zem::FindLines(image, found);
    if (result == ZEM_SKEW_FOUND) *angle = found.angle;
    return result;
  } catch (const std::bad_alloc&) { return ZEM_SKEW_NO_MEMORY; }
}
