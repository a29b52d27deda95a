/*
 * Filters one row of PNG samples. FilterRow first adds up what each of the five filters would
 * cost, without storing their bytes, then runs the cheapest again to write its output. Cost and
 * Apply share Filtered, so the bytes that are measured are the bytes that are written.
 */
#include "png/png_filter.h"

#include <cstdlib>
#include <cstring>

namespace {

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// Picks the neighbour nearest to left + up - upLeft. Ties go to left, then up, an order the
// decoder shares and that must not change. With left 10, up 20 and upLeft 15 the estimate is 15,
// the distances are 5, 5 and 0, and upLeft is chosen.
inline int Paeth(int left, int up, int upLeft) {
  const int p = left + up - upLeft;
  const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
  if (pa <= pb && pa <= pc) return left;
  return pb <= pc ? up : upLeft;
}

// The filter is a template argument, so the switch is settled at compile time and not for each
// byte. Neighbours left of the first pixel count as 0, and differences wrap modulo 256, which the
// decoder's addition undoes.
template <Filter F>
inline std::uint8_t Filtered(const std::uint8_t* row, const std::uint8_t* above, std::size_t i, std::size_t step) {
  const int left = i >= step ? row[i - step] : 0;
  const int up = above[i];
  switch (F) {
    case kSub: return std::uint8_t(row[i] - left);
    case kUp: return std::uint8_t(row[i] - up);
    case kAverage: return std::uint8_t(row[i] - ((left + up) >> 1));
    case kPaeth: return std::uint8_t(row[i] - Paeth(left, up, i >= step ? above[i - step] : 0));
    default: return row[i];
  }
}

// The sum of the row's bytes filtered by F, read as signed magnitudes.
template <Filter F>
unsigned long Cost(const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, std::size_t step) {
  unsigned long sum = 0;
  for (std::size_t i = 0; i < bytes; ++i) {
    const std::uint8_t value = Filtered<F>(row, above, i, step);
    // A byte of 255 stands for -1 and costs 1; 128 costs the most, 128.
    sum += value < 128 ? value : 256u - value;
  }
  return sum;
}

template <Filter F>
void Apply(const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, std::size_t step, std::uint8_t* out) {
  for (std::size_t i = 0; i < bytes; ++i) out[i] = Filtered<F>(row, above, i, step);
}

}  // namespace

void FilterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, std::size_t pixelBytes,
               bool adaptive, std::uint8_t* out) {
  Filter chosen = kNone;
  if (adaptive) {
    const unsigned long costs[] = {Cost<kNone>(row, above, bytes, pixelBytes),
                                   Cost<kSub>(row, above, bytes, pixelBytes), Cost<kUp>(row, above, bytes, pixelBytes),
                                   Cost<kAverage>(row, above, bytes, pixelBytes),
                                   Cost<kPaeth>(row, above, bytes, pixelBytes)};
    // The index is cast to Filter, so `costs` must keep the order of the enum's values. The strict
    // comparison leaves a tie with the lower number, so a row of zeros under zeros stays
    // unfiltered.
    for (int filter = 1; filter < 5; ++filter) {
      if (costs[filter] < costs[chosen]) chosen = Filter(filter);
    }
  }
  out[0] = chosen;
  switch (chosen) {
    case kSub: Apply<kSub>(row, above, bytes, pixelBytes, out + 1); break;
    case kUp: Apply<kUp>(row, above, bytes, pixelBytes, out + 1); break;
    case kAverage: Apply<kAverage>(row, above, bytes, pixelBytes, out + 1); break;
    case kPaeth: Apply<kPaeth>(row, above, bytes, pixelBytes, out + 1); break;
    default: std::memcpy(out + 1, row, bytes); break;
  }
}
