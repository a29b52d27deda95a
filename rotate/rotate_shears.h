// Three-shear rotation (Paeth) by a residual angle.
#ifndef ZEM_ROTATE_ROTATE_SHEARS_H
#define ZEM_ROTATE_ROTATE_SHEARS_H

#include <FreeImage.h>

#include "background.h"
#include "samples.h"
#include "shear_geometry.h"
#include "zem_rotate.h"

#include <climits>
#include <memory>

namespace zem {

// What every pass needs: the turn's geometry, the input's depth and
// samples, and how shifts, fills and thresholds are made for this picture,
// all decided once.
struct Shears {
  ShearGeometry geometry;
  unsigned bpp;         // the input's depth
  SampleLayout layout;  // the input's samples (bytes for 1 bit: its grey levels)
  int turns;            // quarter turns the first pass takes its rows through
  bool lowIsLight;      // the input's low bit or bytes are light
  bool wholePixels;     // palette indices that must not be blended
  bool premultiplied;   // varying alpha: sheared alpha-weighted
  Background background;
  OneBitFill oneBit;  // how a 1-bit input's result is thresholded and filled
};

// A classic turn planned: the passes' choices and their three shift
// tables (shear_shifts.h), made once. Rows of the result can then be made
// a run at a time, in any order and on several threads at once, each run
// into an image of its own; `image`, the source, must outlive the plan.
struct ShearPlan {
  FIBITMAP* image;
  Shears shears;
  std::unique_ptr<Shift[]> rowShifts, columnShifts, lastShifts;
};

// The plan of RotateByShears(image, angle, turns, background); null when
// the canvas would be too large or memory runs out.
std::unique_ptr<ShearPlan> PlanShears(FIBITMAP* image, double angle, int turns, const ZEM_Colour* background);

// A new image of the result's width, type and depth, `rows` high (1 to
// the result's height), with no palette or other attributes; null when
// the library cannot make it.
FIBITMAP* PlannedCanvas(const ShearPlan& plan, long long rows);

// Makes stored rows firstRow .. firstRow + H - 1 of the result into
// `result`, an image of the result's width and depth H rows high (made by
// PlannedCanvas), its row 0 taking stored row firstRow. Every byte of
// those rows is written, and the same bytes whatever the run and the
// `threads` (0 or 1: the caller's alone) it is split over; only columns
// fromColumn .. toColumn - 1 are right when those ask for fewer (the
// column shear then makes only the columns they need). False when the
// rows lie outside the result, `result` is not of its kind, or memory runs
// out; the plan itself is only read, so runs may be made at once.
bool MakeShearRows(const ShearPlan& plan, long long firstRow, FIBITMAP* result, int threads, long long fromColumn = 0,
                   long long toColumn = LLONG_MAX);

// Three-shear rotation by `angle` in (-45, 45] or (315, 360], never 0, of
// `image` turned by `turns` quarter turns first (0 to 3), without ever
// making the turned image (its pixels are turned a small tile at a time as
// the first pass reads them). Returns a new image of the source's type and
// depth on a canvas that holds the whole turned picture, or nullptr when an
// allocation fails or the canvas would be too large (refused before any
// allocation). Sets no palette, transparency or resolution on the result;
// the source's capability is kAnyAngle. The corners are of `background`
// (see BackdropOf), which BackgroundAvailable must allow. The passes split
// their bands of columns and runs of rows over `threads` threads (0 or 1:
// the caller's alone); the bytes are the same for any count.
FIBITMAP* RotateByShears(FIBITMAP* image, double angle, int turns = 0, const ZEM_Colour* background = nullptr,
                         int threads = 1);

// The most bytes RotateByShears(image, angle, turns, background, threads)
// holds at once besides the source: its images' pixel blocks and palettes,
// its shifts and working buffers (each thread's own).
unsigned long long ShearBytes(FIBITMAP* image, double angle, int turns, int threads);

}  // namespace zem

#endif
