// The background's share in a filtered turn's pixels, pass by pass, near
// the picture's edges.
#include "clear_runs.h"

#include "samples.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace zem {
namespace {

// Tables of the largest (or with `smallest`, the smallest) of `values`
// over runs of 2^k neighbouring values, k from 0: table[k][s] for values s
// .. s + 2^k - 1.
class RunTable {
 public:
  RunTable(const std::vector<int>& values, bool smallest) : smallest_(smallest) {
    table_.push_back(values);
    const std::size_t count = values.size();
    for (std::size_t span = 2; span <= count; span *= 2) {
      const std::vector<int>& before = table_.back();
      std::vector<int> next(count - span + 1);
      for (std::size_t s = 0; s < next.size(); ++s) next[s] = Pick(before[s], before[s + span / 2]);
      table_.push_back(std::move(next));
    }
  }

  // Over values [from, to), to > from.
  int Over(long long from, long long to) const {
    std::size_t level = 0;
    while ((2LL << level) <= to - from) ++level;
    return Pick(table_[level][std::size_t(from)], table_[level][std::size_t(to - (1LL << level))]);
  }

 private:
  int Pick(int a, int b) const { return smallest_ ? std::min(a, b) : std::max(a, b); }
  bool smallest_;
  std::vector<std::vector<int>> table_;
};

// The share of a first-pass sample, row r (of the picture) and column c:
// the weights of the taps that fall outside the picture's row.
class FirstShares {
 public:
  explicit FirstShares(const PassTable& pass) : pass_(pass), taps_(pass.taps) {
    const std::size_t rows = pass.first.size();
    sums_.resize(rows * std::size_t(taps_ + 1));
    for (std::size_t r = 0; r < rows; ++r) {
      double* sums = &sums_[r * std::size_t(taps_ + 1)];
      const float* m = &pass.weights[r * std::size_t(taps_)];
      sums[0] = 0;
      for (int i = 0; i < taps_; ++i) sums[i + 1] = sums[i] + m[i];
    }
  }

  double At(long long r, long long c) const {
    if (r < 0 || r >= static_cast<long long>(pass_.first.size())) return 1;
    const long long t = pass_.first[std::size_t(r)] + c;
    const long long below = std::clamp(-t, 0LL, (long long)taps_);                       // taps before the row
    const long long inside = std::clamp(pass_.sourceLength - t, 0LL, (long long)taps_);  // taps up to its end
    if (below >= inside) return 1;
    if (below == 0 && inside == taps_) return 0;
    const double* sums = &sums_[std::size_t(r) * std::size_t(taps_ + 1)];
    return sums[below] + (sums[taps_] - sums[inside]);
  }

 private:
  const PassTable& pass_;
  int taps_;
  std::vector<double> sums_;
};

// The shares of a row of the second pass, column by column as they are
// asked for, kept for the row.
class SecondRow {
 public:
  SecondRow(const PassTable& second, const FirstShares& first, const std::vector<int>& lowest,
            const std::vector<int>& highest)
      : second_(second),
        first_(first),
        lowest_(lowest),
        highest_(highest),
        value_(lowest.size()),
        row_(lowest.size(), -1) {}

  void Start(long long row) { current_ = row; }

  double At(long long c) {
    if (c < 0 || c >= static_cast<long long>(lowest_.size())) return 1;
    const std::size_t k = std::size_t(c);
    if (row_[k] != current_) {
      row_[k] = current_;
      value_[k] = lowest_[k] <= current_ && current_ <= highest_[k] ? 0 : Share(c);
    }
    return value_[k];
  }

 private:
  double Share(long long c) const {
    const long long s = second_.first[std::size_t(c)] + current_;
    const int taps = second_.taps;
    if (s + taps - 1 < 0 || s >= second_.sourceLength) return 1;
    const float* m = &second_.weights[std::size_t(c) * std::size_t(taps)];
    double sum = 0;
    for (int k = 0; k < taps; ++k) sum += m[k] * first_.At(s + k, c);
    return sum;
  }

  const PassTable& second_;
  const FirstShares& first_;
  const std::vector<int>&lowest_, &highest_;
  std::vector<double> value_;
  std::vector<long long> row_;
  long long current_ = -1;
};

// The clear run of one row of the result: from the clear pixel nearest the
// middle column, each way while its pixels stay clear, over the pixels
// untouched by the background a run at a time.
class RowRun {
 public:
  RowRun(const PassTable& last, double share, const RunTable& lowest, const RunTable& highest, SecondRow& second)
      : last_(last), share_(share), lowest_(lowest), highest_(highest), second_(second) {}

  void Of(long long row, long long& from, long long& to) {
    row_ = row;
    start_ = last_.first[std::size_t(row)];
    second_.Start(row);
    from = 1;
    to = 0;
    // The clear pixel nearest the middle column, a few pixels each way.
    const long long middle = last_.outputLength / 2;
    long long seed = -1;
    for (long long d = 0; d <= kSeek && seed < 0; ++d) {
      if (Clear(middle - d)) seed = middle - d;
      else if (Clear(middle + d)) seed = middle + d;
    }
    if (seed < 0) return;
    from = to = seed;
    while (true) {
      if (Untouched(to + 1)) {
        to = UntouchedEnd(to + 1, +1);
      } else if (Clear(to + 1)) {
        ++to;
      } else {
        break;
      }
    }
    while (true) {
      if (Untouched(from - 1)) {
        from = UntouchedEnd(from - 1, -1);
      } else if (Clear(from - 1)) {
        --from;
      } else {
        break;
      }
    }
  }

 private:
  static const long long kSeek = 8;

  // Whether the taps of pixels a to b all fall on second-pass samples of
  // the strict region: nothing of the background at all.
  bool UntouchedOver(long long a, long long b) const {
    if (a < 0 || b >= last_.outputLength) return false;
    const long long s = start_ + a, e = start_ + b + last_.taps;
    if (s < 0 || e > last_.sourceLength) return false;
    return lowest_.Over(s, e) <= row_ && highest_.Over(s, e) >= row_;
  }
  bool Untouched(long long x) const { return UntouchedOver(x, x); }

  // The farthest pixel from x (untouched) on, `step` by `step`, that is
  // untouched with every pixel between.
  long long UntouchedEnd(long long x, int step) const {
    if (step > 0) {
      long long good = x, bad = last_.outputLength;
      while (bad - good > 1) {
        const long long middle = good + (bad - good) / 2;
        (UntouchedOver(x, middle) ? good : bad) = middle;
      }
      return good;
    }
    long long bad = -1, good = x;
    while (good - bad > 1) {
      const long long middle = bad + (good - bad) / 2;
      (UntouchedOver(middle, x) ? good : bad) = middle;
    }
    return good;
  }

  bool Clear(long long x) {
    if (x < 0 || x >= last_.outputLength) return false;
    if (Untouched(x)) return true;
    const long long s = start_ + x;
    const int taps = last_.taps;
    if (s + taps - 1 < 0 || s >= last_.sourceLength) return false;
    const float* m = &last_.weights[std::size_t(row_) * std::size_t(taps)];
    double sum = 0;
    for (int k = 0; k < taps; ++k) sum += m[k] * second_.At(s + k);
    return std::fabs(sum) <= share_;
  }

  const PassTable& last_;
  double share_;
  const RunTable &lowest_, &highest_;
  SecondRow& second_;
  long long row_ = 0, start_ = 0;
};

}  // namespace

double ClearShare(FIBITMAP* image) {
  SampleLayout layout{};
  if (CapabilityOf(image, &layout) == Capability::kNone || layout.alpha >= 0) return 0;
  switch (layout.type) {
    case FIT_BITMAP:
    case FIT_UINT16:
    case FIT_INT16:
    case FIT_RGB16:
    case FIT_RGBA16:
    case FIT_UINT32:
    case FIT_INT32: break;
    default: return 0;
  }
  const double range = std::ldexp(1.0, int(8 * layout.sampleBytes)) - 1;
  return (0.5 - 1.0 / 16) / range;
}

bool ClearRuns(const PassTable (&passes)[3], double share, const std::vector<int>& lowest,
               const std::vector<int>& highest, std::vector<long long>& from, std::vector<long long>& to) {
  try {
    const RunTable lowestRuns(lowest, false), highestRuns(highest, true);
    const FirstShares first(passes[0]);
    SecondRow second(passes[1], first, lowest, highest);
    RowRun run(passes[2], share, lowestRuns, highestRuns, second);
    const std::size_t rows = passes[2].first.size();
    from.assign(rows, 1);
    to.assign(rows, 0);
    for (std::size_t r = 0; r < rows; ++r) run.Of((long long)r, from[r], to[r]);
    return true;
  } catch (const std::bad_alloc&) { return false; }
}

}  // namespace zem
