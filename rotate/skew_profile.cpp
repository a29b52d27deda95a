#include "skew_profile.h"

#include <algorithm>
#include <cmath>

namespace zem {
namespace {

// A 32-bit mixing function (the finaliser of MurmurHash3).
std::uint32_t Scramble(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

// Ink that runs into the picture's edge stops there in a straight line,
// along the rows or the columns whatever the page's own lines do: its
// weight falls off linearly over the outer 4% of the picture, so that the
// edge makes a ramp in every profile, not a step in those along the rows
// and columns. `at` is a place 0 to `cells` across the picture.
double EdgeTaper(double at, int cells) {
  const double band = 0.04 * cells;
  return std::clamp(std::min(at, cells - at) / band, 0.0, 1.0);
}

}  // namespace

InkPoints PointsOf(const InkMap& map) {
  InkPoints ink;
  ink.points.reserve(std::size_t(map.counts.size() - std::size_t(std::count(map.counts.begin(), map.counts.end(), 0))));
  const double middleX = map.width / 2.0, middleY = map.height / 2.0;
  for (int y = 0; y < map.height; ++y) {
    const std::uint32_t* row = map.counts.data() + std::size_t(y) * std::size_t(map.width);
    for (int x = 0; x < map.width; ++x) {
      const std::uint32_t count = row[x];
      if (count == 0) continue;
      // A cell's ink lies anywhere in it: each point takes a fixed
      // pseudo-random place in its cell, so that no direction (the rows'
      // own above all) finds the points more neatly lined up than another.
      const std::uint32_t hash = Scramble(std::uint32_t(x) * 0x9E3779B1u ^ std::uint32_t(y) * 0x85EBCA77u);
      const double across = (hash & 0xFFFF) / 65536.0, up = (hash >> 16) / 65536.0;
      const double weight = count * EdgeTaper(x + across, map.width) * EdgeTaper(y + up, map.height);
      if (weight <= 0) continue;
      ink.points.push_back({float(x + across - middleX), float(y + up - middleY), float(weight)});
      ink.weight += weight;
    }
  }
  ink.reach = std::hypot(middleX, middleY) + 1;
  return ink;
}

void SplitIntoColumns(InkPoints& ink, double angle) {
  ink.columns = 1;
  ink.column.clear();
  const double radians = angle * (M_PI / 180.0);
  const double cosine = std::cos(radians), sine = std::sin(radians);
  const int cells = int(2 * ink.reach) + 2;
  std::vector<double> along(std::size_t(cells), 0.0);
  for (const InkPoint& point : ink.points) {
    along[std::size_t(std::clamp(int(point.x * cosine + point.y * sine + ink.reach), 0, cells - 1))] += point.weight;
  }
  // The ink's extent: from 2% of it to 98%.
  int first = 0, last = cells - 1;
  for (double sum = 0; first < cells && (sum += along[std::size_t(first)]) < 0.02 * ink.weight;) ++first;
  for (double sum = 0; last > 0 && (sum += along[std::size_t(last)]) < 0.02 * ink.weight;) --last;
  const int extent = last - first + 1;
  if (extent < 100) return;
  const int half = std::max(1, extent / 200);
  std::vector<double> smooth(std::size_t(extent), 0.0);
  for (int i = 0; i < extent; ++i) {
    for (int k = std::max(first, first + i - half); k <= std::min(last, first + i + half); ++k)
      smooth[std::size_t(i)] += along[std::size_t(k)];
  }
  std::vector<double> sorted(smooth);
  std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(extent / 2), sorted.end());
  const double low = 0.1 * sorted[std::size_t(extent / 2)];
  std::vector<double> gutters;  // along the lines, in cells from -reach
  for (int i = 0; i < extent;) {
    if (smooth[std::size_t(i)] >= low) {
      ++i;
      continue;
    }
    int end = i;
    while (end < extent && smooth[std::size_t(end)] < low) ++end;
    if (end - i >= std::max(2, extent / 50) && i > 0 && end < extent && int(gutters.size()) < kMostColumns - 1) {
      gutters.push_back(first + (i + end) / 2.0);
    }
    i = end;
  }
  if (gutters.empty()) return;
  ink.columns = int(gutters.size()) + 1;
  ink.column.resize(ink.points.size());
  for (std::size_t p = 0; p < ink.points.size(); ++p) {
    const double at = ink.points[p].x * cosine + ink.points[p].y * sine + ink.reach;
    ink.column[p] = std::uint8_t(std::upper_bound(gutters.begin(), gutters.end(), at) - gutters.begin());
  }
}

double ProfileScore(const InkPoints& ink, double angle, Measure measure, std::vector<float>& profile) {
  const double radians = angle * (M_PI / 180.0);
  const float cosine = float(std::cos(radians)), sine = float(std::sin(radians));
  // With the origin at reach + 1, low + 1 stays inside the profile and its end bins stay empty, so
  // kSteps sees the outermost lines rise and fall in full.
  const int bins = int(2 * ink.reach) + 3;
  profile.assign(std::size_t(bins) * std::size_t(ink.columns), 0.0f);
  const float origin = float(ink.reach + 1);
  float* bin = profile.data();
  const bool split = ink.columns > 1;
  for (std::size_t p = 0; p < ink.points.size(); ++p) {
    const InkPoint& point = ink.points[p];
    const float at = point.y * cosine - point.x * sine + origin;
    const int low = int(at);
    // At 12.25 a weight of 16 puts 12 in bin 12 and 4 in bin 13, so the score changes smoothly
    // with the angle.
    const float upper = (at - float(low)) * point.weight;
    float* row = split ? bin + std::ptrdiff_t(ink.column[p]) * bins : bin;
    row[low] += point.weight - upper;
    row[low + 1] += upper;
  }
  double score = 0;
  for (int column = 0; column < ink.columns; ++column) {
    const float* row = bin + std::ptrdiff_t(column) * bins;
    if (measure == Measure::kSteps) {
      for (int i = 1; i < bins; ++i) {
        const double step = double(row[i]) - double(row[i - 1]);
        score += step * step;
      }
    } else {
      for (int i = 0; i < bins; ++i) score += double(row[i]) * double(row[i]);
    }
  }
  return score;
}

}  // namespace zem
