// The clear pixels of a turn by the shears, from the passes' own tables.
#include "pure_region.h"

#include "background.h"
#include "filter_table.h"
#include "filtered_lines.h"
#include "kernels.h"
#include "samples.h"
#include "shear_geometry.h"
#include "shear_shifts.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <memory>
#include <new>

namespace zem {
namespace {

// One pass: output sample j of line l takes source samples first[l] + j to
// first[l] + j + taps - 1, of a line sourceLength long, into a line
// outputLength long. With weights, |weights| holds each line's taps'
// magnitudes, `taps` a line, and norm the largest sum of them.
struct Pass {
  std::vector<long long> first;
  int taps;
  long long sourceLength, outputLength;
  std::vector<float> magnitudes;
  double norm = 1;

  bool Weighted() const { return !magnitudes.empty(); }
  const float* MagnitudesOf(long long l) const { return magnitudes.data() + std::size_t(l) * std::size_t(taps); }
  double NormOf(long long l) const {
    if (!Weighted()) return 1;
    const float* m = MagnitudesOf(l);
    double sum = 0;
    for (int i = 0; i < taps; ++i) sum += m[i];
    return sum;
  }
};

// How many of a line's first taps (or with `fromEnd`, its last) may fall
// on samples that are not clear: as many as their magnitudes, summed,
// stay within `allowance`.
unsigned char LooseTaps(const Pass& pass, long long l, double allowance, bool fromEnd) {
  if (!pass.Weighted() || !(allowance > 0)) return 0;
  const float* m = pass.MagnitudesOf(l);
  double sum = 0;
  int count = 0;
  while (count < pass.taps - 1) {
    sum += m[fromEnd ? pass.taps - 1 - count : count];
    if (sum > allowance) break;
    ++count;
  }
  return static_cast<unsigned char>(count);
}

// A line's loose taps at each end: alone, and when both ends may be loose
// in one output (half the allowance each).
struct Loose {
  unsigned char low, high, lowHalf, highHalf;
};

Loose LooseOf(const Pass& pass, long long l, double allowance) {
  return {LooseTaps(pass, l, allowance, false), LooseTaps(pass, l, allowance, true),
          LooseTaps(pass, l, allowance / 2, false), LooseTaps(pass, l, allowance / 2, true)};
}

// The outputs of line l whose taps take no sample outside [a, b] but the
// loose ones: [RunFrom, RunTo]. Loose taps at both ends of one output are
// possible only when the run is shorter than the taps.
long long RunFrom(const Pass& pass, long long l, long long a, int low) { return std::max(0LL, a - pass.first[l] - low); }
long long RunTo(const Pass& pass, long long l, long long b, int high) {  // the last, inclusive
  return std::min(pass.outputLength - 1, b - pass.taps + 1 - pass.first[l] + high);
}
bool BothEnds(const Pass& pass, long long a, long long b) { return b - a + 1 < pass.taps; }

// The classic shears' tables: pixel X takes the pixel X - offset and, when
// blended, the one before it.
void FromShifts(const Shift* shifts, long long lines, bool wholePixels, Pass& pass) {
  pass.first.resize(std::size_t(lines));
  pass.taps = wholePixels ? 1 : 2;
  for (long long l = 0; l < lines; ++l)
    pass.first[l] = -static_cast<long long>(shifts[l].offset) - (wholePixels ? 0 : 1);
}

bool ClassicPasses(const ShearGeometry& geometry, bool wholePixels, Pass (&passes)[3]) {
  const long long firstWidth = geometry.FirstWidth(), secondHeight = geometry.SecondHeight();
  const std::unique_ptr<Shift[]> rows = FirstShifts(geometry, wholePixels);
  const std::unique_ptr<Shift[]> columns = ColumnShifts(geometry, wholePixels);
  const std::unique_ptr<Shift[]> last = LastShifts(geometry, secondHeight, wholePixels);
  if (!rows || !columns || !last) return false;
  FromShifts(rows.get(), geometry.height, wholePixels, passes[0]);
  FromShifts(columns.get(), firstWidth, wholePixels, passes[1]);
  FromShifts(last.get(), secondHeight, wholePixels, passes[2]);
  passes[0].sourceLength = geometry.width;
  passes[0].outputLength = passes[2].sourceLength = firstWidth;
  passes[1].sourceLength = geometry.height;
  passes[1].outputLength = secondHeight;
  passes[2].outputLength = geometry.ResultWidth();
  return true;
}

// A filtered pass's lines, with the magnitudes of their kernel's weights
// when `weighted` (the filtered shears' own weights, ShiftWeights).
template <class Start>
void FromStarts(const FilterRow& filter, bool weighted, long long lines, Start start, Pass& pass) {
  pass.first.resize(std::size_t(lines));
  pass.taps = 2 * filter.radius;
  weighted = weighted && filter.kernel;
  if (weighted) pass.magnitudes.resize(std::size_t(lines) * std::size_t(pass.taps));
  std::vector<float> weights(std::size_t(pass.taps));
  for (long long l = 0; l < lines; ++l) {
    const double at = start(l);
    pass.first[l] = FirstTap(filter.radius, at);
    if (!weighted) continue;
    ShiftWeights(filter, at - std::floor(at), weights.data());
    float* m = pass.magnitudes.data() + std::size_t(l) * std::size_t(pass.taps);
    for (int i = 0; i < pass.taps; ++i) m[i] = std::fabs(weights[std::size_t(i)]);
    pass.norm = std::max(pass.norm, pass.NormOf(l));
  }
}

void FilteredPasses(const ShearGeometry& geometry, const FilterRow& filter, bool weighted, Pass (&passes)[3]) {
  const FilteredLines lines = FilteredLinesOf(geometry);
  FromStarts(
      filter, weighted, geometry.height, [&](long long r) { return lines.FirstStart(r); }, passes[0]);
  FromStarts(
      filter, weighted, lines.firstWidth, [&](long long c) { return lines.SecondStart(c); }, passes[1]);
  FromStarts(
      filter, weighted, lines.secondHeight, [&](long long r) { return lines.LastStart(r); }, passes[2]);
  passes[0].sourceLength = geometry.width;
  passes[0].outputLength = passes[2].sourceLength = lines.firstWidth;
  passes[1].sourceLength = geometry.height;
  passes[1].outputLength = lines.secondHeight;
  passes[2].outputLength = lines.resultWidth;
}

// The first index in [0, count) at which `test` stops holding, for a test
// that holds on a prefix.
template <class Test>
long long PrefixEnd(long long count, Test test) {
  long long low = 0, high = count;
  while (low < high) {
    const long long middle = low + (high - low) / 2;
    if (test(middle)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// The lines of the first pass whose run, let out by `slack` taps at each
// end, holds column c: [from, to). Their runs start and end further right
// from line to line (`rising`) or further left, so the lines that have
// begun by c and those not yet ended are each a prefix or a suffix.
void LinesHolding(const Pass& pass, bool rising, long long c, int slack, long long& from, long long& to) {
  const long long lines = static_cast<long long>(pass.first.size());
  const long long a = 0, b = pass.sourceLength - 1;
  auto runFrom = [&](long long l) { return RunFrom(pass, l, a, slack); };
  auto runTo = [&](long long l) { return RunTo(pass, l, b, slack); };
  if (rising) {
    from = PrefixEnd(lines, [&](long long l) { return runTo(l) < c; });
    to = PrefixEnd(lines, [&](long long l) { return runFrom(l) <= c; });
  } else {
    from = PrefixEnd(lines, [&](long long l) { return runFrom(l) > c; });
    to = PrefixEnd(lines, [&](long long l) { return runTo(l) >= c; });
  }
}

// The clear run of each row of the first pass, [from, to], its source
// being the picture.
void FirstRuns(const Pass& pass, double allowance, std::vector<long long>& from, std::vector<long long>& to) {
  const long long lines = static_cast<long long>(pass.first.size());
  from.resize(std::size_t(lines));
  to.resize(std::size_t(lines));
  const long long a = 0, b = pass.sourceLength - 1;
  for (long long l = 0; l < lines; ++l) {
    const Loose loose = LooseOf(pass, l, allowance);
    const bool both = BothEnds(pass, a, b);
    from[std::size_t(l)] = RunFrom(pass, l, a, both ? loose.lowHalf : loose.low);
    to[std::size_t(l)] = RunTo(pass, l, b, both ? loose.highHalf : loose.high);
  }
}

// The clear rows of the first pass at column c, [a, b]: the rows whose
// strict runs hold it, and those about them whose let-out runs do, while
// every row between does too (when no strict run holds it, the longest
// such run of rows).
bool ClearRows(const Pass& pass, bool rising, long long c, const std::vector<long long>& from,
               const std::vector<long long>& to, long long& a, long long& b) {
  auto clear = [&](long long r) { return from[std::size_t(r)] <= c && c <= to[std::size_t(r)]; };
  long long strictFrom = 0, strictTo = 0, wideFrom = 0, wideTo = 0;
  LinesHolding(pass, rising, c, 0, strictFrom, strictTo);
  if (!pass.Weighted()) {
    a = strictFrom;
    b = strictTo - 1;
    return a <= b;
  }
  LinesHolding(pass, rising, c, pass.taps - 1, wideFrom, wideTo);
  if (strictFrom < strictTo) {
    a = strictFrom;
    b = strictTo - 1;
    while (a > wideFrom && clear(a - 1)) --a;
    while (b + 1 < wideTo && clear(b + 1)) ++b;
    return true;
  }
  a = 0;
  b = -1;
  for (long long r = wideFrom; r < wideTo;) {
    if (!clear(r)) {
      ++r;
      continue;
    }
    long long end = r;
    while (end + 1 < wideTo && clear(end + 1)) ++end;
    if (end - r > b - a) {
      a = r;
      b = end;
    }
    r = end + 1;
  }
  return a <= b;
}

// Tables of the largest (or with `smallest`, the smallest) of `values`
// over runs of 2^k neighbouring values, k from 0: table[k][s] for values s
// .. s + 2^k - 1.
void RunTables(const std::vector<int>& values, bool smallest, std::vector<std::vector<int>>& table) {
  table.assign(1, values);
  const std::size_t count = values.size();
  for (std::size_t span = 2; span <= count; span *= 2) {
    const std::vector<int>& before = table.back();
    std::vector<int> next(count - span + 1);
    for (std::size_t s = 0; s < next.size(); ++s) {
      const int x = before[s], y = before[s + span / 2];
      next[s] = smallest ? std::min(x, y) : std::max(x, y);
    }
    table.push_back(std::move(next));
  }
}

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

bool PureRegion::Plan(FIBITMAP* image, const Decision& decision, ZEM_Filter filter) {
  try {
    const ShearGeometry geometry = GeometryOf(image, decision.residual, decision.turns);
    // The part of the background a result pixel may take; the last pass
    // leaves half of it to the second's clear samples, the second half of
    // its own to the first's.
    const double share = decision.kernel ? ClearShare(image) : 0;
    Pass passes[3];
    if (decision.kernel) {
      FilteredPasses(geometry, *FilterRowOf(filter), share > 0, passes);
    } else if (!ClassicPasses(geometry, MovesByWholePixels(image), passes)) {
      return false;
    }
    const Pass &first = passes[0], &second = passes[1], &last = passes[2];
    const double secondShare = share / (2 * last.norm), firstShare = secondShare / (2 * second.norm);
    // The most of the background a sample that is not clear can take:
    // the background itself 1, a sum of weights at most their magnitudes'.
    const double firstMost = first.norm, secondMost = second.norm * first.norm;
    firstWidth_ = first.outputLength;
    secondHeight_ = second.outputLength;
    resultWidth_ = last.outputLength;
    lastFirst_ = last.first;
    lastTaps_ = last.taps;
    const std::size_t lastLines = last.first.size();
    lastLow_.assign(lastLines, 0);
    lastHigh_.assign(lastLines, 0);
    lastLowHalf_.assign(lastLines, 0);
    lastHighHalf_.assign(lastLines, 0);
    for (std::size_t r = 0; r < lastLines; ++r) {
      const Loose loose = LooseOf(last, (long long)r, (share - last.NormOf((long long)r) * secondShare) / secondMost);
      lastLow_[r] = loose.low;
      lastHigh_[r] = loose.high;
      lastLowHalf_[r] = loose.lowHalf;
      lastHighHalf_[r] = loose.highHalf;
    }
    // Where the rows' first taps fall from row to row, their runs move
    // right (the rows are moved further right), and the other way.
    const bool rising = first.first.front() >= first.first.back();
    for (std::size_t l = 1; l < first.first.size(); ++l) {
      assert(rising ? first.first[l] <= first.first[l - 1] : first.first[l] >= first.first[l - 1]);
    }
    std::vector<long long> runFrom, runTo;
    FirstRuns(first, firstShare, runFrom, runTo);
    lowest_.assign(std::size_t(firstWidth_), INT_MAX);
    highest_.assign(std::size_t(firstWidth_), -1);
    for (long long c = 0; c < firstWidth_; ++c) {
      long long a = 0, b = 0;
      if (!ClearRows(first, rising, c, runFrom, runTo, a, b)) continue;
      const Loose loose = LooseOf(second, c, (secondShare - second.NormOf(c) * firstShare) / firstMost);
      const bool both = BothEnds(second, a, b);
      const long long low = RunFrom(second, c, a, both ? loose.lowHalf : loose.low);
      const long long high = std::min(secondHeight_ - 1, RunTo(second, c, b, both ? loose.highHalf : loose.high));
      if (low > high) continue;
      lowest_[c] = static_cast<int>(low);
      highest_[c] = static_cast<int>(high);
    }
    RunTables(lowest_, false, lowestRuns_);
    RunTables(highest_, true, highestRuns_);
    return true;
  } catch (const std::bad_alloc&) { return false; }
}

bool PureRegion::ForWidth(long long width) {
  width_ = width;
  return true;
}

int PureRegion::RangeExtreme(const std::vector<std::vector<int>>& table, long long from, long long to,
                             bool smallest) const {
  std::size_t level = 0;
  while ((2LL << level) <= to - from) ++level;
  const int x = table[level][std::size_t(from)], y = table[level][std::size_t(to - (1LL << level))];
  return smallest ? std::min(x, y) : std::max(x, y);
}

bool PureRegion::Holds(long long left, long long bottom, long long height) const {
  const long long width = width_;
  if (width < 1 || height < 1 || left < 0 || left + width > resultWidth_ || bottom < 0 ||
      bottom + height > secondHeight_) {
    return false;
  }
  // A row of the window is clear when the run of second-pass columns its
  // pixels take their samples from is clear at that row, but for the
  // loose taps at its ends.
  auto clear = [&](long long row) {
    const std::size_t r = std::size_t(row);
    const bool both = width < lastLow_[r] + lastHigh_[r];
    const long long start = left + lastFirst_[r];
    const long long from = start + (both ? lastLowHalf_[r] : lastLow_[r]);
    const long long to = start + width + lastTaps_ - 1 - (both ? lastHighHalf_[r] : lastHigh_[r]);
    if (from < 0 || to > firstWidth_ || from >= to) return false;
    return RangeExtreme(lowestRuns_, from, to, false) <= row && RangeExtreme(highestRuns_, from, to, true) >= row;
  };
  // The window's outer rows are the likeliest to fail.
  if (!clear(bottom) || !clear(bottom + height - 1)) return false;
  for (long long row = bottom + 1; row < bottom + height - 1; ++row) {
    if (!clear(row)) return false;
  }
  return true;
}

}  // namespace zem
