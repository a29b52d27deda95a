// Bands of neighbouring columns, sheared together: the second pass.
//
// Row r of column i holds B(r - offset_i) of that column, where B(y) is
// source row y blended with row y - 1 for 0 <= y <= Hs, the background
// standing in for rows -1 and Hs, and background for any other y. Each row
// B(y) of the band is blended once, along the row (the loop vectorises),
// into a window of the rows the band can still ask for; the destination
// rows are then written one after another, each as a few runs of
// neighbouring columns that share an offset.
//
// The source rows come from a `Rows` object: Rows::Row(y) gives the band's
// samples of source row y, 0 <= y < Hs, as a pointer that stays good until
// the second call after it. It is asked for rows in rising order, each row
// once as itself and once as the row below the next, so a source that makes
// its rows (the first pass) needs to keep the last two only.
#ifndef ZEM_ROTATE_COLUMN_BAND_H
#define ZEM_ROTATE_COLUMN_BAND_H

#include "image_rows.h"
#include "samples.h"
#include "shear_geometry.h"
#include "shear_row.h"
#include "tuning.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

namespace zem {
namespace band {

// Where a band writes: its first column's bytes in row 0 of the
// destination, the destination's pitch, the rows of the whole second pass
// that the destination holds (firstRow .. endRow - 1, firstRow in its row
// 0), and the band's columns with their shifts.
struct Band {
  long long sourceHeight;
  BYTE* out;
  unsigned destinationPitch;
  long long firstRow, endRow;
  int count;
  const Shift* shifts;
};

// How a band is cut into runs of columns that share an offset. Run k is
// bytes at[k] .. at[k] + bytes[k] - 1 of a band row; its bytes in
// destination row r come from the window at B(r)'s place plus from[k].
// The first `wide` runs are stored as one fixed-size piece each, the rest
// exactly. A band row holds `samples` samples, each with its column's
// weight.
template <class Math>
struct Plan {
  using Sample = typename Math::Type;
  int rowBytes, samples;
  long long lowest, highest;  // smallest and largest offset
  int runCount, wide, width;
  int at[kMaxBand], bytes[kMaxBand];
  std::ptrdiff_t from[kMaxBand];
  typename Math::StoredWeight weights[kMaxBand * 4];
  Sample background[kMaxBand * 4];  // a band row of background
};

// A run up to 64 bytes long is stored as one piece of `width` bytes, the
// smallest power of two from 2 to 64 that holds the band's longest run, as
// long as the piece ends inside the band. A piece longer than its run spills
// into the runs on its right, which are stored after it in the same row,
// so every byte ends up holding its own run's value.
template <class Math>
void ChooseWidth(Plan<Math>& plan) {
  int longest = 0;
  for (int k = 0; k < plan.runCount; ++k) longest = std::max(longest, plan.bytes[k]);
  plan.width = 2;
  while (plan.width < longest && plan.width <= 64) plan.width *= 2;
  plan.wide = 0;
  if (plan.width > 64) return;
  while (plan.wide < plan.runCount && plan.at[plan.wide] + plan.width <= plan.rowBytes) ++plan.wide;
}

template <class Math>
void PlanBand(const Band& band, unsigned channels, const Background& background, Plan<Math>& plan) {
  const int bytes = int(channels * sizeof(typename Math::Type));  // per pixel
  plan.rowBytes = band.count * bytes;
  plan.samples = band.count * int(channels);
  plan.lowest = plan.highest = band.shifts[0].offset;
  plan.runCount = 0;
  for (int i = 0; i < band.count; ++i) {
    const long long offset = band.shifts[i].offset;
    plan.lowest = std::min(plan.lowest, offset);
    plan.highest = std::max(plan.highest, offset);
    const int k = plan.runCount - 1;
    if (k >= 0 && band.shifts[i - 1].offset == offset) {
      plan.bytes[k] += bytes;
      continue;
    }
    plan.at[k + 1] = i * bytes;
    plan.bytes[k + 1] = bytes;
    plan.from[k + 1] = plan.at[k + 1] - static_cast<std::ptrdiff_t>(offset) * plan.rowBytes;
    ++plan.runCount;
  }
  for (int j = 0; j < plan.samples; ++j) {
    plan.weights[j] = static_cast<typename Math::StoredWeight>(Math::WeightOf(band.shifts[j / channels].weight));
  }
  for (int j = 0; j < plan.samples; ++j) plan.background[j] = background.SampleFor<Math>(unsigned(j) % channels);
  ChooseWidth(plan);
}

// Copies a run of n bytes exactly. Runs are often a few bytes long, where a
// call to memcpy costs more than the copy: up to 32 bytes are moved as two
// fixed-size pieces that may overlap (they carry the same bytes).
inline void CopyRun(BYTE* to, const BYTE* from, std::size_t n) {
  if (n > 32) {
    std::memcpy(to, from, n);
  } else if (n >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n >= 2) {
    std::memcpy(to, from, 2);
    std::memcpy(to + n - 2, from + n - 2, 2);
  } else if (n == 1) {
    *to = *from;
  }
}

// B(y) into `row`. The first and last blended rows, which take the
// background's part, are rare and done apart, so that the loop over the
// rows between vectorises.
template <class Math, class Rows>
void BlendBandRow(const Band& band, const Plan<Math>& plan, Rows& rows, long long y, BYTE* rowBytes) {
  using Sample = typename Math::Type;
  const int samples = plan.samples;  // a local: stores to `row` may not change it
  Sample* row = reinterpret_cast<Sample*>(rowBytes);
  if (y < 0 || y > band.sourceHeight) {
    std::copy_n(plan.background, samples, row);
    return;
  }
  // The background stands in for row -1 below the first row and row Hs
  // above the last.
  const Sample* below = y > 0 ? rows.Row(y - 1) : plan.background;
  const Sample* pixel = y < band.sourceHeight ? rows.Row(y) : plan.background;
  const typename Math::StoredWeight* weights = plan.weights;
  for (int j = 0; j < samples; ++j) row[j] = Math::Blend(pixel[j], below[j], weights[j]);
}

// Blended rows B(first) .. B(made - 1), one after another.
struct Window {
  BYTE* rows;
  long long capacity;  // rows it can hold, more than the band's spread
  long long first, made;

  // Makes B(y) up to `last`; rows below `keep` are no longer asked for and
  // make room when the window is full.
  template <class Math, class Rows>
  void MakeThrough(const Band& band, const Plan<Math>& plan, Rows& source, long long keep, long long last) {
    const std::size_t rowBytes = std::size_t(plan.rowBytes);
    if (made < keep) first = made = keep;
    if (last - first >= capacity) {
      std::memmove(rows, rows + std::size_t(keep - first) * rowBytes, std::size_t(made - keep) * rowBytes);
      first = keep;
    }
    for (; made <= last; ++made) BlendBandRow(band, plan, source, made, rows + std::size_t(made - first) * rowBytes);
  }
};

template <int Width, class Math>
void StoreRunsOf(BYTE* row, const BYTE* window, std::ptrdiff_t place, const Plan<Math>& plan) {
  for (int k = 0; k < plan.wide; ++k) std::memcpy(row + plan.at[k], window + (place + plan.from[k]), Width);
  for (int k = plan.wide; k < plan.runCount; ++k) {
    CopyRun(row + plan.at[k], window + (place + plan.from[k]), std::size_t(plan.bytes[k]));
  }
}

template <class Math>
void StoreRuns(BYTE* row, const BYTE* window, std::ptrdiff_t place, const Plan<Math>& plan) {
  switch (plan.width) {
    case 2: return StoreRunsOf<2>(row, window, place, plan);
    case 4: return StoreRunsOf<4>(row, window, place, plan);
    case 8: return StoreRunsOf<8>(row, window, place, plan);
    case 16: return StoreRunsOf<16>(row, window, place, plan);
    case 32: return StoreRunsOf<32>(row, window, place, plan);
    case 64: return StoreRunsOf<64>(row, window, place, plan);
    default: return StoreRunsOf<0>(row, window, place, plan);
  }
}

// One band, sheared a stretch of destination rows at a time: Start plans
// it, and each Through call writes its rows up to a given one.
template <class Math, class Rows>
class BandShear {
 public:
  // False when its window of blended rows cannot be had. The window holds
  // the band's spread of offsets (the largest less the smallest, plus one:
  // at most about 182 rows for 256 columns, the sine being at most that of
  // 45 degrees) and kBandSlide rows more.
  bool Start(const Band& band, unsigned channels, const Background& background, Rows* source) {
    band_ = band;
    source_ = source;
    PlanBand(band_, channels, background, plan_);
    const long long capacity = WindowRows(plan_.highest - plan_.lowest);
    memory_.reset(new (std::nothrow) BYTE[std::size_t(capacity) * std::size_t(plan_.rowBytes)]);
    window_ = Window{memory_.get(), capacity, LLONG_MIN, LLONG_MIN};
    next_ = band.firstRow;
    return memory_ != nullptr;
  }

  // The smallest offset: destination row r asks for source rows up to r
  // less it.
  long long Lowest() const { return plan_.lowest; }
  bool Done() const { return next_ >= band_.endRow; }

  // Writes destination rows from the next one through `last`.
  void Through(long long last) {
    const long long end = std::min(last + 1, band_.endRow);
    for (; next_ < end; ++next_) WriteRow(next_);
  }

 private:
  void WriteRow(long long destinationRow) {
    BYTE* row = RowAt(band_.out, band_.destinationPitch, destinationRow - band_.firstRow);
    if (destinationRow + kPrefetchRows < band_.endRow) {
      Prefetch<1>(RowAt(row, band_.destinationPitch, kPrefetchRows), plan_.rowBytes);
    }
    // Rows below every column's run or above every column's run.
    if (destinationRow < plan_.lowest || destinationRow > band_.sourceHeight + plan_.highest) {
      std::memcpy(row, plan_.background, std::size_t(plan_.rowBytes));
      return;
    }
    // This row asks for B(y) from its number less highest to its number less lowest.
    window_.MakeThrough(band_, plan_, *source_, destinationRow - plan_.highest, destinationRow - plan_.lowest);
    StoreRuns(row, window_.rows, static_cast<std::ptrdiff_t>(destinationRow - window_.first) * plan_.rowBytes, plan_);
  }

  Band band_{};
  Rows* source_ = nullptr;
  Plan<Math> plan_;
  std::unique_ptr<BYTE[]> memory_;
  Window window_{};
  long long next_ = 0;
};

}  // namespace band
}  // namespace zem

#endif
