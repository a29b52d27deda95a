#include "text_orientation.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zem {
namespace {

// Thresholds, measured on pages of prose, tables and two columns.
const double kLinesOverColumns = 1.15;  // how much more sharply the lines must fall into bands
const int kLeastLines = 5;              // that lean one way or the other
const double kMajority = 0.75;          // of those, that lean the same way
const int kLeastReaching = 3;           // lines with ink beyond their bands, for the summed ink to tell
const double kNudge = 0.05;             // degrees, a step of the search for the sharpest lines
const int kNudges = 4;                  // steps each way

// The ink across lines at `direction` degrees, one profile a column of
// `ink` (as last split), in bins one cell wide: bin i + 1 lies further
// towards (-sin, cos) of the direction than bin i, "above" it.
std::vector<std::vector<double>> ProfilesAcross(const InkPoints& ink, double direction) {
  const double radians = direction * (M_PI / 180.0);
  const double cosine = std::cos(radians), sine = std::sin(radians);
  const int bins = int(2 * ink.reach) + 3;
  std::vector<std::vector<double>> profiles(std::size_t(ink.columns), std::vector<double>(std::size_t(bins), 0.0));
  for (std::size_t p = 0; p < ink.points.size(); ++p) {
    const InkPoint& point = ink.points[p];
    const double at = point.y * cosine - point.x * sine + ink.reach + 1;
    const int low = int(at);
    const double upper = (at - low) * point.weight;
    std::vector<double>& profile = profiles[ink.columns > 1 ? ink.column[p] : 0];
    profile[std::size_t(low)] += point.weight - upper;
    profile[std::size_t(low) + 1] += upper;
  }
  return profiles;
}

// How sharply the profiles fall into bands: the sum of their squared
// bins over what the same ink spread evenly over each profile's extent
// (from 2% of its ink to 98%) would give. 1 for ink spread evenly.
double Banding(const std::vector<std::vector<double>>& profiles) {
  double squares = 0, even = 0;
  for (const std::vector<double>& profile : profiles) {
    double total = 0;
    for (double bin : profile) total += bin;
    if (total <= 0) continue;
    std::size_t first = 0, last = profile.size() - 1;
    for (double sum = 0; first < last && (sum += profile[first]) < 0.02 * total;) ++first;
    for (double sum = 0; last > first && (sum += profile[last]) < 0.02 * total;) --last;
    for (std::size_t i = first; i <= last; ++i) squares += profile[i] * profile[i];
    even += total * total / double(last - first + 1);
  }
  return even > 0 ? squares / even : 0;
}

// The lines in the profiles that lean up or down. Lines lie in runs of
// bins over `runLevel` times the profile's busiest level (its 90th
// percentile),
// one or, where lines lie close, several to a run: a line's middle band is
// a stretch of the run at half its highest bin or more (stretches
// parted by less of a dip than to a fifth of it are one). The paper between
// two bands is shared at its emptiest bin, the lower part going to
// the band below, the upper to the band above, each part as far as the
// band's own height at most, and the bin next to each band left out (it
// holds the band's own edge). A line leans up when the ink in its upper
// part is kLeanRatio times that in its lower part or more, and down the
// other way round, as long as that is kLeastReach of the band's own ink:
// bars without ascenders or descenders lean neither way.
const double kLeanRatio = 1.3;
const double kLeastReach = 0.01;  // of the band's ink, on the side it leans to
struct Lean {
  int up = 0, down = 0;         // lines that lean up, down
  int reaching = 0;             // lines with kLeastReach beyond their bands
  double above = 0, below = 0;  // their ink above and below their bands
};

struct Band {
  std::ptrdiff_t first, last;
};

// Adds to `bands` the middle bands of lines in the bins from `begin` to
// `end`: the highest bin's band (the bins about it at half its level or
// more) and then, on each side, the bands of lines at least kLesserLine
// times as high, found the same way; ink lower than that is the lines'
// ascenders and descenders.
const double kLesserLine = 0.3;
void FindBands(const std::vector<double>& profile, std::ptrdiff_t begin, std::ptrdiff_t end, double least,
               std::vector<Band>& bands) {
  if (end - begin < 2) return;
  std::ptrdiff_t top = begin;
  for (std::ptrdiff_t b = begin; b < end; ++b) {
    if (profile[std::size_t(b)] > profile[std::size_t(top)]) top = b;
  }
  const double highest = profile[std::size_t(top)];
  if (!(highest > least)) return;
  std::ptrdiff_t first = top, last = top;
  while (first > begin && profile[std::size_t(first - 1)] >= 0.5 * highest) --first;
  while (last + 1 < end && profile[std::size_t(last + 1)] >= 0.5 * highest) ++last;
  const double lesser = std::max(least, kLesserLine * highest);
  FindBands(profile, begin, first, lesser, bands);
  if (last > first) bands.push_back({first, last});
  FindBands(profile, last + 1, end, lesser, bands);
}

// Adds the leans of the lines whose `bands` (in order) lie in the run of
// bins from `begin` to `end`.
void AddLeans(const std::vector<double>& profile, std::ptrdiff_t begin, std::ptrdiff_t end,
              const std::vector<Band>& bands, Lean& lean) {
  std::ptrdiff_t floor = begin - 1;  // the bin below this band's share, not in it
  for (std::size_t k = 0; k < bands.size(); ++k) {
    std::ptrdiff_t ceiling = end;  // the bin above its share, not in it
    if (k + 1 < bands.size()) {
      ceiling = bands[k].last + 1;
      for (std::ptrdiff_t b = ceiling; b < bands[k + 1].first; ++b) {
        if (profile[std::size_t(b)] < profile[std::size_t(ceiling)]) ceiling = b;
      }
    }
    const Band band = bands[k];
    const std::ptrdiff_t height = band.last - band.first + 1;
    double above = 0, below = 0, middle = 0;
    for (std::ptrdiff_t b = band.first; b <= band.last; ++b) middle += profile[std::size_t(b)];
    for (std::ptrdiff_t b = band.last + 2; b < ceiling && b <= band.last + height; ++b)
      above += profile[std::size_t(b)];
    for (std::ptrdiff_t b = band.first - 2; b > floor && b >= band.first - height; --b)
      below += profile[std::size_t(b)];
    if (std::max(above, below) >= kLeastReach * middle) {
      ++lean.reaching;
      lean.above += above;
      lean.below += below;
      if (above > kLeanRatio * below) ++lean.up;
      if (below > kLeanRatio * above) ++lean.down;
    }
    floor = ceiling;
  }
}

Lean LeanOf(const std::vector<std::vector<double>>& profiles, double runLevel) {
  Lean lean;
  for (const std::vector<double>& profile : profiles) {
    std::vector<double> inked;
    for (double bin : profile) {
      if (bin > 0) inked.push_back(bin);
    }
    if (inked.size() < 10) continue;
    std::nth_element(inked.begin(), inked.begin() + std::ptrdiff_t(inked.size() * 9 / 10), inked.end());
    const double low = runLevel * inked[inked.size() * 9 / 10];
    const auto bins = std::ptrdiff_t(profile.size());
    for (std::ptrdiff_t i = 0; i < bins;) {
      if (profile[std::size_t(i)] <= low) {
        ++i;
        continue;
      }
      std::ptrdiff_t end = i;
      while (end < bins && profile[std::size_t(end)] > low) ++end;
      std::vector<Band> found;
      FindBands(profile, i, end, low, found);
      AddLeans(profile, i, end, found, lean);
      i = end;
    }
  }
  return lean;
}

// The side the lines in `lean` lean to (up 1, down -1), or 0 when they do
// not say. With `summed`, the ink above and below all the lines that reach
// beyond their bands decides; otherwise the lines vote one by one.
int SideOf(const Lean& lean, bool summed) {
  if (summed) {
    if (lean.reaching < kLeastReaching) return 0;
    if (lean.above > kLeanRatio * lean.below) return 1;
    if (lean.below > kLeanRatio * lean.above) return -1;
    return 0;
  }
  const int votes = lean.up + lean.down;
  if (votes < kLeastLines || !(std::max(lean.up, lean.down) >= kMajority * votes)) return 0;
  return lean.up > lean.down ? 1 : -1;
}

// The direction within kNudges steps of kNudge degrees of `direction`
// (whose Banding is `banding`) in which the lines of `ink` fall most
// sharply into bands, its columns split along it. The skew finder's angle
// may be a little off on a page it could not part into columns, and that
// blurs the lines' edges, which the leans are read from, more than it
// moves their peaks.
double SharpestNear(InkPoints& ink, double direction, double banding) {
  double sharpest = direction, best = banding;
  for (int step = -kNudges; step <= kNudges; ++step) {
    if (step == 0) continue;
    const double nudged = direction + step * kNudge;
    SplitIntoColumns(ink, nudged);
    const double nudgedBanding = Banding(ProfilesAcross(ink, nudged));
    if (nudgedBanding > best) {
      best = nudgedBanding;
      sharpest = nudged;
    }
  }
  SplitIntoColumns(ink, sharpest);
  return sharpest;
}

}  // namespace

int UprightTurn(InkPoints& ink, double lines, double angle) {
  // The text runs along the lines or along the columns: whichever falls
  // more sharply into bands.
  SplitIntoColumns(ink, lines);
  std::vector<std::vector<double>> along = ProfilesAcross(ink, lines);
  SplitIntoColumns(ink, lines + 90);
  std::vector<std::vector<double>> across = ProfilesAcross(ink, lines + 90);
  const double alongBanding = Banding(along), acrossBanding = Banding(across);
  double direction = lines;
  if (acrossBanding > alongBanding) {
    direction = lines + 90;
    along.swap(across);
  }
  if (!(std::max(alongBanding, acrossBanding) > kLinesOverColumns * std::min(alongBanding, acrossBanding))) {
    return kUnsure;
  }
  direction = SharpestNear(ink, direction, std::max(alongBanding, acrossBanding));
  along = ProfilesAcross(ink, direction);
  // Lines whose ascenders are faint beside their middle bands (small
  // type, thin strokes) are cut off from them by a run level that parts
  // lines set close together: both levels are read, and must not
  // disagree. At the higher level each line's share of the paper is its
  // own, and the ink summed over all of them tells even where few lines
  // lean clearly on their own (sparse cells of a table); at the lower one
  // close lines share runs, a share may hold a neighbour's ascenders, and
  // the lines vote.
  int leans = 0;  // up 1, down -1
  const struct {
    double level;
    bool summed;
  } runLevels[] = {{0.1, true}, {0.04, false}};
  for (const auto& run : runLevels) {
    const int side = SideOf(LeanOf(along, run.level), run.summed);
    if (side == 0) continue;
    if (leans == -side) return kUnsure;
    leans = side;
  }
  if (leans == 0) return kUnsure;
  // The text's up, in degrees counter-clockwise from the rows: the
  // direction's normal, on the side the lines lean to; after the turn by
  // `angle`, the quarter turn that brings it to 90 degrees.
  const double up = direction + 90 * leans + angle;
  const long quarters = std::lround((90 - up) / 90);
  return int(((quarters % 4) + 4) % 4) * 90;
}

}  // namespace zem
