// The pure pixels of a turn by the shears, from the passes' own tables.
#include "pure_region.h"

#include "background.h"
#include "clear_runs.h"
#include "filter_table.h"
#include "filtered_lines.h"
#include "kernels.h"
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

using Pass = PassTable;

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

// A filtered pass's lines, and with `weighted` the weights of each (the
// filtered shears' own, ShiftWeights).
template <class Start>
void FromStarts(const FilterRow& filter, bool weighted, long long lines, Start start, Pass& pass) {
  pass.first.resize(std::size_t(lines));
  pass.taps = 2 * filter.radius;
  if (weighted) pass.weights.resize(std::size_t(lines) * std::size_t(pass.taps));
  for (long long l = 0; l < lines; ++l) {
    const double at = start(l);
    pass.first[l] = FirstTap(filter.radius, at);
    if (!weighted) continue;
    ShiftWeights(filter, at - std::floor(at), &pass.weights[std::size_t(l) * std::size_t(pass.taps)]);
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

// The pure run of line l of a pass whose source is pure throughout: the
// outputs whose every tap lies inside the source.
long long RunFrom(const Pass& pass, long long l) { return std::max(0LL, -pass.first[l]); }
long long RunTo(const Pass& pass, long long l) {  // the last, inclusive
  return std::min(pass.outputLength - 1, pass.sourceLength - pass.taps - pass.first[l]);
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

// The lines of the first pass whose pure run holds column c, [from, to).
// Their runs start and end further right from line to line (`rising`) or
// further left, so the lines that have begun by c and those not yet ended
// are each a prefix or a suffix.
void LinesHolding(const Pass& pass, bool rising, long long c, long long& from, long long& to) {
  const long long lines = static_cast<long long>(pass.first.size());
  if (rising) {
    from = PrefixEnd(lines, [&](long long l) { return RunTo(pass, l) < c; });
    to = PrefixEnd(lines, [&](long long l) { return RunFrom(pass, l) <= c; });
  } else {
    from = PrefixEnd(lines, [&](long long l) { return RunFrom(pass, l) > c; });
    to = PrefixEnd(lines, [&](long long l) { return RunTo(pass, l) >= c; });
  }
}

// Over every run of `span` neighbouring values, the largest (or with
// `smallest`, the smallest): out[s] for values s .. s + span - 1.
void RunExtremes(const std::vector<int>& values, long long span, bool smallest, std::vector<int>& out) {
  const long long count = static_cast<long long>(values.size());
  out.assign(std::size_t(std::max(0LL, count - span + 1)), 0);
  if (span < 1 || span > count) return;
  // Indices whose values could still be the extreme of a later run, their
  // values from the most extreme on.
  std::vector<long long> queue(static_cast<std::size_t>(count));
  long long head = 0, tail = 0;
  auto beats = [&](int a, int b) { return smallest ? a <= b : a >= b; };
  for (long long i = 0; i < count; ++i) {
    while (tail > head && beats(values[i], values[queue[tail - 1]])) --tail;
    queue[tail++] = i;
    if (queue[head] <= i - span) ++head;
    if (i >= span - 1) out[i - span + 1] = values[queue[head]];
  }
}

}  // namespace

bool PureRegion::Plan(FIBITMAP* image, const Decision& decision, ZEM_Filter filter) {
  try {
    const ShearGeometry geometry = GeometryOf(image, decision.residual, decision.turns);
    const FilterRow& row = *FilterRowOf(filter);
    const double share = decision.kernel && row.kernel ? ClearShare(image) : 0;
    graded_ = share > 0;
    Pass passes[3];
    if (decision.kernel) {
      FilteredPasses(geometry, row, graded_, passes);
    } else if (!ClassicPasses(geometry, MovesByWholePixels(image), passes)) {
      return false;
    }
    const Pass &first = passes[0], &second = passes[1];
    firstWidth_ = first.outputLength;
    secondHeight_ = second.outputLength;
    resultWidth_ = passes[2].outputLength;
    lastFirst_ = passes[2].first;
    lastTaps_ = passes[2].taps;
    // Where the rows' first taps fall from row to row, their pure runs
    // move right (the rows are moved further right), and the other way.
    const bool rising = first.first.front() >= first.first.back();
    for (std::size_t l = 1; l < first.first.size(); ++l) {
      assert(rising ? first.first[l] <= first.first[l - 1] : first.first[l] >= first.first[l - 1]);
    }
    lowest_.assign(std::size_t(firstWidth_), INT_MAX);
    highest_.assign(std::size_t(firstWidth_), -1);
    for (long long c = 0; c < firstWidth_; ++c) {
      long long from = 0, to = 0;
      LinesHolding(first, rising, c, from, to);
      if (from >= to) continue;
      const long long low = std::max(0LL, from - second.first[c]);
      const long long high = std::min(secondHeight_ - 1, to - second.taps - second.first[c]);
      if (low > high) continue;
      lowest_[c] = static_cast<int>(low);
      highest_[c] = static_cast<int>(high);
    }
    return !graded_ || ClearRuns(passes, share, lowest_, highest_, rowFrom_, rowTo_);
  } catch (const std::bad_alloc&) { return false; }
}

bool PureRegion::ForWidth(long long width) {
  width_ = width;
  if (graded_) return true;
  try {
    span_ = width + lastTaps_ - 1;
    RunExtremes(lowest_, span_, false, runLowest_);
    RunExtremes(highest_, span_, true, runHighest_);
    return true;
  } catch (const std::bad_alloc&) { return false; }
}

bool PureRegion::Holds(long long left, long long bottom, long long height) const {
  const long long width = width_;
  if (width < 1 || height < 1 || left < 0 || left + width > resultWidth_ || bottom < 0 ||
      bottom + height > secondHeight_) {
    return false;
  }
  if (graded_) {
    for (long long row = bottom; row < bottom + height; ++row) {
      const std::size_t r = std::size_t(row);
      if (rowFrom_[r] > left || rowTo_[r] < left + width - 1) return false;
    }
    return true;
  }
  // A row of the window is pure when the run of second-pass columns its
  // samples come from is pure at that row.
  auto pure = [&](long long row) {
    const long long start = left + lastFirst_[std::size_t(row)];
    if (start < 0 || start + span_ > firstWidth_) return false;
    return runLowest_[std::size_t(start)] <= row && runHighest_[std::size_t(start)] >= row;
  };
  // The window's outer rows are the likeliest to fail.
  if (!pure(bottom) || !pure(bottom + height - 1)) return false;
  for (long long row = bottom + 1; row < bottom + height - 1; ++row) {
    if (!pure(row)) return false;
  }
  return true;
}

}  // namespace zem
