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

}  // namespace

InkPoints PointsOf(const InkMap& map) {
  InkPoints ink;
  ink.points.reserve(std::size_t(map.counts.size() - std::size_t(std::count(map.counts.begin(), map.counts.end(), 0))));
  const double middleX = map.width / 2.0, middleY = map.height / 2.0;
  for (int y = 0; y < map.height; ++y) {
    const std::uint16_t* row = map.counts.data() + std::size_t(y) * std::size_t(map.width);
    for (int x = 0; x < map.width; ++x) {
      const std::uint16_t count = row[x];
      if (count == 0) continue;
      // A cell's ink lies anywhere in it: each point takes a fixed
      // pseudo-random place in its cell, so that no direction (the rows'
      // own above all) finds the points more neatly lined up than another.
      const std::uint32_t hash = Scramble(std::uint32_t(x) * 0x9E3779B1u ^ std::uint32_t(y) * 0x85EBCA77u);
      const double across = (hash & 0xFFFF) / 65536.0, up = (hash >> 16) / 65536.0;
      ink.points.push_back({float(x + across - middleX), float(y + up - middleY), float(count)});
      ink.weight += count;
    }
  }
  ink.reach = std::hypot(middleX, middleY) + 1;
  return ink;
}

double ProfileScore(const InkPoints& ink, double angle, int strips, std::vector<float>& profile) {
  const double radians = angle * (M_PI / 180.0);
  const float cosine = float(std::cos(radians)), sine = float(std::sin(radians));
  const int bins = int(2 * ink.reach) + 3;
  profile.assign(std::size_t(bins) * std::size_t(strips), 0.0f);
  const float origin = float(ink.reach + 1);
  // Along the lines, points from -reach to reach fall into `strips` strips.
  const float stripScale = float(strips / (2 * ink.reach + 1)), stripOrigin = float(ink.reach);
  float* bin = profile.data();
  for (const InkPoint& point : ink.points) {
    const float at = point.y * cosine - point.x * sine + origin;
    const float along = point.x * cosine + point.y * sine + stripOrigin;
    const int strip = std::min(strips - 1, std::max(0, int(along * stripScale)));
    const int low = int(at);
    const float upper = (at - float(low)) * point.weight;
    float* row = bin + std::ptrdiff_t(strip) * bins;
    row[low] += point.weight - upper;
    row[low + 1] += upper;
  }
  double score = 0;
  for (int strip = 0; strip < strips; ++strip) {
    const float* row = bin + std::ptrdiff_t(strip) * bins;
    for (int i = 1; i < bins; ++i) {
      const double step = double(row[i]) - double(row[i - 1]);
      score += step * step;
    }
  }
  return score;
}

}  // namespace zem
