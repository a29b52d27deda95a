// Which pixels of a turn by the shears are clear of the background: the
// background's part in them, through all three passes, is too small to
// change them at the picture's precision (ClearShare). For the classic
// shears, for floating-point samples and for pictures with an alpha
// channel, that part must be nothing: every sample a clear pixel is made
// from lies inside the source picture. A crop window that holds clear
// pixels only shows nothing of the background, whatever its colour.
//
// Each pass moves its lines (rows, then columns, then rows) as a table
// says: output sample j of line l takes the `taps` source samples from
// first[l] + j on (the classic shears: 2, a pixel and the one before it;
// whole pixels: 1; a filter: 2 x its radius), with the line's weights.
// A sample is bounded by how much of the background it can take at most:
// the background itself 1, a clear sample at most its pass's allowance,
// any other at most the sum of the |weights| it was made with (each
// pass's largest, multiplied). An output is clear when those bounds,
// weighted by its |weights|, stay within the allowance: a line lets so
// many of its first and of its last taps fall on samples that are not
// clear, and its clear outputs are one run.
//
// The passes' tables move neighbouring lines by amounts that only grow or
// only shrink, so the lines of the first pass whose strict runs hold a
// column are a run of them; the lines whose runs, let out by their own
// taps, hold it lie around that run and are found one by one. The second
// pass's clear samples are found column by column that way, and a window
// of the result is checked row by row against the second pass, a run of
// its columns at a time.
#ifndef ZEM_ROTATE_PURE_REGION_H
#define ZEM_ROTATE_PURE_REGION_H

#include <FreeImage.h>

#include "decide.h"

#include <vector>

namespace zem {

// The largest part of the background, as the sum of the |weights| that
// reach it through every pass, that a sample of `image` turned may take and still be the picture's alone at its precision: under half
// a step of the sample type when the background and the picture differ by
// the type's whole range, less a sixteenth of a step for the rounding of
// the intermediate samples. Nothing (0) for floating-point samples, which
// have no step, and for pictures with an alpha channel, whose colours a
// turn may blend premultiplied and divide by the alpha afterwards.
double ClearShare(FIBITMAP* image);

class PureRegion {
 public:
  // Plans the region of `image` turned as `decision` (a turn by the
  // shears) says, with `filter` when decision.kernel. False when its
  // memory cannot be had.
  bool Plan(FIBITMAP* image, const Decision& decision, ZEM_Filter filter);

  long long CanvasWidth() const { return resultWidth_; }
  long long CanvasHeight() const { return secondHeight_; }

  // Readies Holds for windows `width` pixels wide.
  bool ForWidth(long long width);

  // Whether the `height` stored rows from `bottom` of the canvas are clear
  // in the columns from `left` on, as many as ForWidth was given.
  bool Holds(long long left, long long bottom, long long height) const;

 private:
  // The largest (or with `smallest`, the smallest) of lowest_ (highest_)
  // over columns [from, to).
  int RangeExtreme(const std::vector<std::vector<int>>& table, long long from, long long to, bool smallest) const;

  long long firstWidth_ = 0, secondHeight_ = 0, resultWidth_ = 0;
  // The second pass's clear rows, column by column (lowest > highest: none).
  std::vector<int> lowest_, highest_;
  // Over runs of 2^k columns from each column: the largest of lowest_ and
  // the smallest of highest_.
  std::vector<std::vector<int>> lowestRuns_, highestRuns_;
  // Where each row of the last pass takes its first sample, and how many;
  // how many of its first and last taps may fall on samples that are not
  // clear (and each, when a pixel's taps may do so at both ends).
  std::vector<long long> lastFirst_;
  int lastTaps_ = 2;
  std::vector<unsigned char> lastLow_, lastHigh_, lastLowHalf_, lastHighHalf_;
  long long width_ = 0;
};

}  // namespace zem

#endif
