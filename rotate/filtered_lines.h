// Where the filtered shears put each line: the three canvases and the place
// in its source at which each row or column of a pass starts. The shears
// (filtered_shears.cpp) and the crop windows (pure_region.cpp) both read
// them from here.
#ifndef ZEM_ROTATE_FILTERED_LINES_H
#define ZEM_ROTATE_FILTERED_LINES_H

#include "shear_geometry.h"

#include <cmath>

namespace zem {

// The classic canvases, a pixel larger where that makes each grow by an
// even number of pixels, so that their centres fall on the source's grid
// and a turn and its inverse give the picture back on whole pixels; and the
// centres of the source, the two intermediates and the result, in the
// coordinates of each, that every line is placed about.
struct FilteredLines {
  double tangent, sine;
  long long width, height;  // the source, after its quarter turns
  long long firstWidth, secondHeight, resultWidth;
  double sourceX, sourceY, firstX, secondY, resultX;

  // Where row r of the first pass starts in source row r: x1 = x0 + tan(a/2) y0.
  double FirstStart(long long r) const { return sourceX - firstX - tangent * (double(r) - sourceY); }
  // Where column c of the second pass starts in the first's column c: y2 = y1 - sin(a) x1.
  double SecondStart(long long c) const { return sourceY - secondY + sine * (double(c) - firstX); }
  // Where row r of the last pass starts in the second's row r: x3 = x2 + tan(a/2) y2.
  double LastStart(long long r) const { return firstX - resultX - tangent * (double(r) - secondY); }
};

inline long long EvenGrowth(long long size, long long from) { return size + ((size - from) & 1); }

inline FilteredLines FilteredLinesOf(const ShearGeometry& geometry) {
  FilteredLines lines{};
  lines.tangent = geometry.tangent;
  lines.sine = geometry.sine;
  lines.width = geometry.width;
  lines.height = geometry.height;
  lines.firstWidth = EvenGrowth(geometry.FirstWidth(), geometry.width);
  lines.secondHeight = EvenGrowth(geometry.SecondHeight(), geometry.height);
  lines.resultWidth = EvenGrowth(geometry.ResultWidth(), geometry.width);
  lines.sourceX = (geometry.width - 1) / 2.0;
  lines.sourceY = (geometry.height - 1) / 2.0;
  lines.firstX = (lines.firstWidth - 1) / 2.0;
  lines.secondY = (lines.secondHeight - 1) / 2.0;
  lines.resultX = (lines.resultWidth - 1) / 2.0;
  return lines;
}

// The first of the 2 x radius source samples that output sample 0 of a
// line starting at `start` takes; output sample j takes those from
// FirstTap + j on.
inline long long FirstTap(int radius, double start) { return static_cast<long long>(std::floor(start)) + 1 - radius; }

}  // namespace zem

#endif
