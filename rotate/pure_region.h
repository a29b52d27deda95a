// Which pixels of a turn by the shears are pure: every sample they are made
// from, through all three passes, lies inside the source picture, none of
// it background. A crop window that holds pure pixels only holds nothing of
// the background, whatever its colour.
//
// Each pass moves its lines (rows, then columns, then rows) as a table
// says: output sample j of line l takes the `taps` source samples from
// first[l] + j on (the classic shears: 2, a pixel and the one before it;
// whole pixels: 1; a filter: 2 x its radius). A line's pure samples are
// then one run of it; and as the tables move neighbouring lines by amounts
// that only grow or only shrink, the lines of the first pass that are pure
// at any one column are a run of them too. The second pass's pure samples
// are found column by column that way, and a window of the result is
// checked row by row against the second pass, a run of its columns at a
// time.
//
// A filter with a kernel, on samples with a step (ClearShare), lets a
// pixel take a part of the background too small to show: the region is
// then each row's run of such pixels (clear_runs.h), found from the pure
// region outwards, and a window is checked against those runs.
#ifndef ZEM_ROTATE_PURE_REGION_H
#define ZEM_ROTATE_PURE_REGION_H

#include <FreeImage.h>

#include "decide.h"

#include <vector>

namespace zem {

class PureRegion {
 public:
  // Plans the region of `image` turned as `decision` (a turn by the
  // shears) says, with `filter` when decision.kernel. False when its
  // memory cannot be had.
  bool Plan(FIBITMAP* image, const Decision& decision, ZEM_Filter filter);

  long long CanvasWidth() const { return resultWidth_; }
  long long CanvasHeight() const { return secondHeight_; }

  // Readies Holds for windows `width` pixels wide. False when its memory
  // cannot be had.
  bool ForWidth(long long width);

  // Whether the `height` stored rows from `bottom` of the canvas are pure
  // (or clear, with a kernel's runs) in the columns from `left` on, as many
  // as ForWidth was given.
  bool Holds(long long left, long long bottom, long long height) const;

 private:
  long long firstWidth_ = 0, secondHeight_ = 0, resultWidth_ = 0;
  // The second pass's pure rows, column by column (lowest > highest: none).
  std::vector<int> lowest_, highest_;
  // Where each row of the last pass takes its first sample, and how many.
  std::vector<long long> lastFirst_;
  int lastTaps_ = 2;
  long long width_ = 0;
  // For windows of one width: over each run of that many columns of the
  // second pass (and the last pass's taps beyond), the highest of their
  // lowest pure rows and the lowest of their highest.
  long long span_ = 0;
  std::vector<int> runLowest_, runHighest_;
  // With a kernel and samples of a step (ClearShare): each row's run of
  // pixels clear of the background at the picture's precision.
  bool graded_ = false;
  std::vector<long long> rowFrom_, rowTo_;
};

}  // namespace zem

#endif
