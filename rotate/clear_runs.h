// Where a filtered turn's pixels take too little of the background to
// show at the picture's precision, row by row of the result.
//
// A pixel of the filtered shears is a sum of weights times samples of the
// second pass, each a sum of weights times samples of the first, each of
// weights times the picture's samples and the background's. So every
// sample is a part of the picture plus a share of the background: none in
// the picture, all of it (1) in the background and in a pass's output whose
// every tap falls outside its line (which the pass makes the background),
// and otherwise the sum over its taps of weight x the share in the sample
// taken. Those shares are found, exactly, for the samples near the
// picture's edges only: where every tap of every pass falls inside the
// picture (the strict region, pure_region.h) there is none.
//
//   ClearShare  how much of the background may be in a pixel unseen
//   ClearRuns   each row's run of pixels with no more than that
#ifndef ZEM_ROTATE_CLEAR_RUNS_H
#define ZEM_ROTATE_CLEAR_RUNS_H

#include <FreeImage.h>

#include <vector>

namespace zem {

// One pass of the filtered shears: output sample j of line l takes source
// samples first[l] + j to first[l] + j + taps - 1, of a line sourceLength
// long, into a line outputLength long, with `weights` (`taps` a line, the
// line's own: ShiftWeights).
struct PassTable {
  std::vector<long long> first;
  int taps;
  long long sourceLength, outputLength;
  std::vector<float> weights;
};

// The largest share of the background that a pixel of `image` turned by a
// filter may take and still be the picture's alone at its precision:
// under half a step of the sample type when the background and the
// picture differ by the type's whole range, less a sixteenth of a step
// for the rounding of the intermediate samples. Nothing (0) for
// floating-point samples, which have no step, and for pictures with an
// alpha channel, whose colours a turn may blend premultiplied and divide
// by the alpha afterwards.
double ClearShare(FIBITMAP* image);

// For each row of the result of `passes` (stored rows, bottom first), the
// run of its pixels whose share of the background is at most `share` either
// way (the weights may be negative),
// about the canvas's middle column: [from[r], to[r]], from > to for none.
// `lowest` and `highest` are the strict region's rows of the second pass,
// column by column (lowest > highest: none). False when memory runs out.
bool ClearRuns(const PassTable (&passes)[3], double share, const std::vector<int>& lowest,
               const std::vector<int>& highest, std::vector<long long>& from, std::vector<long long>& to);

}  // namespace zem

#endif
