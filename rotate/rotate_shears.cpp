// Three-shear rotation (Paeth): a row shear by tan(a/2), a column shear by
// -sin(a) and a second row shear by tan(a/2) compose a turn by a. A 1-bit
// picture is sheared as grey levels and thresholded back to 1 bit by the
// last pass.
//
// The per-row and per-column shifts follow one fixed order of double
// operations, carried from one column or row to the next by repeated
// addition, so the same input always gives the same bytes.
#include "rotate_shears.h"

#include "background.h"
#include "first_pass.h"
#include "image_rows.h"
#include "parallel.h"
#include "samples.h"
#include "shear_geometry.h"
#include "shear_row.h"
#include "shear_shifts.h"
#include "transparency.h"
#include "tuning.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace zem {
namespace {

// A new image of the given type and depth, or nullptr when the library
// cannot make it or a side would not leave row sizes room in an int.
OwnedImage AllocateCanvas(long long width, long long height, FREE_IMAGE_TYPE type, unsigned bpp) {
  if (width < 1 || height < 1 || width > kMaxCanvasSide || height > kMaxCanvasSide) return nullptr;
  return OwnedImage(FreeImage_AllocateT(type, static_cast<int>(width), static_cast<int>(height), bpp, 0, 0, 0));
}

void WriteGreyRamp(FIBITMAP* image) {
  RGBQUAD* palette = FreeImage_GetPalette(image);
  for (int i = 0; i < 256; ++i) { palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i); }
}

// The depth of the first two passes: 1-bit pictures are sheared as bytes.
unsigned WorkingBpp(const Shears& shears) { return shears.bpp == 1 ? 8 : shears.bpp; }

bool LastPassInPlace(const Shears& shears) { return shears.bpp != 1; }

// The images a run of rows is made in. Pass 3 writes the result into the
// rows of the second pass whenever it keeps the depth: the result's rows
// are then the second pass's, ResultWidth wide, and when the first pass is
// wider still (a wide picture turned near 45 degrees), its columns from
// ResultWidth on are kept in `beyond` until pass 3 has read them. A 1-bit
// input's second pass is made in grey levels of its own, FirstWidth wide.
struct RunImages {
  FIBITMAP* second = nullptr;
  OwnedImage ownSecond, beyond;
};

bool MakeRunImages(const Shears& shears, FIBITMAP* result, RunImages& run) {
  const long long firstWidth = shears.geometry.FirstWidth(), rows = FreeImage_GetHeight(result);
  run.second = result;
  if (!LastPassInPlace(shears)) {
    run.ownSecond = AllocateCanvas(firstWidth, rows, shears.layout.type, WorkingBpp(shears));
    if (!run.ownSecond) return false;
    WriteGreyRamp(run.ownSecond.get());
    run.second = run.ownSecond.get();
  }
  const long long kept = std::min<long long>(FreeImage_GetWidth(run.second), firstWidth);
  if (firstWidth > kept) {
    run.beyond = AllocateCanvas(firstWidth - kept, rows, shears.layout.type, WorkingBpp(shears));
    if (!run.beyond) return false;
  }
  return true;
}

// Passes 1 and 2 for the run's rows, columns from .. to - 1 of the second
// pass: column x of the first pass's image moves up by (W - 1 - x) x sine
// (for a positive sine), a band of columns at a time, each band making its
// columns of the first pass as it goes. For a 1-bit input the bytes are
// grey levels. The second image's other columns are left as they are.
bool ShearColumns(const ShearPlan& plan, long long firstRow, RunImages& run, long long from, long long to,
                  int threads) {
  const Shears& shears = plan.shears;
  const long long firstWidth = shears.geometry.FirstWidth();
  const long long kept = std::min<long long>(FreeImage_GetWidth(run.second), firstWidth);
  const FirstShear first{plan.image,           shears.turns,      shears.geometry.width, shears.geometry.height,
                         shears.bpp == 1,      shears.lowIsLight, shears.premultiplied,  shears.layout,
                         plan.rowShifts.get(), shears.background};
  const Shift* columns = plan.columnShifts.get();
  const int bandWidth = ColumnBandFor(shears.layout.PixelBytes());
  const long long split = std::clamp(kept, from, to);
  return (from >= split ||
          ShearFirstShearColumns(first, run.second, firstRow, 0, from, split, columns, bandWidth, threads)) &&
         (!run.beyond || split >= to ||
          ShearFirstShearColumns(first, run.beyond.get(), firstRow, kept, split, to, columns, bandWidth, threads));
}

// Pass 3 for the run's rows into ResultWidth columns, thresholded to 1 bit
// for a 1-bit input by its light bit. Runs of rows go to the threads; each
// has its own scratch row.
bool ShearRowsLast(const ShearPlan& plan, long long firstRow, const RunImages& run, FIBITMAP* result, int threads) {
  const Shears& shears = plan.shears;
  const long long firstWidth = shears.geometry.FirstWidth();
  const long long resultWidth = shears.geometry.ResultWidth();
  const long long height = FreeImage_GetHeight(result);
  const bool inPlace = LastPassInPlace(shears);
  FIBITMAP* rows = run.second;
  FIBITMAP* beyond = run.beyond.get();
  const std::size_t scratchBytes = inPlace ? std::size_t(firstWidth) * shears.layout.PixelBytes() : 0;
  auto shearRun = [&](long long piece) {
    std::unique_ptr<BYTE[]> scratch;
    if (inPlace) {
      scratch.reset(new (std::nothrow) BYTE[scratchBytes]);
      if (!scratch) return false;
    }
    const long long end = std::min(height, (piece + 1) * kRowsPerPiece);
    for (long long row = piece * kRowsPerPiece; row < end; ++row) {
      const Shift split = plan.lastShifts[firstRow + row];
      if (inPlace) {
        const BYTE* rest = beyond ? RowAt(FreeImage_GetBits(beyond), FreeImage_GetPitch(beyond), row) : nullptr;
        ShearRowInPlace(rows, static_cast<int>(row), static_cast<int>(firstWidth), split.offset, split.weight,
                        shears.background, scratch.get(), rest);
      } else {
        ShearRowToBits(RowAt(FreeImage_GetBits(rows), FreeImage_GetPitch(rows), row), static_cast<int>(firstWidth),
                       result, static_cast<int>(row), split.offset, split.weight,
                       static_cast<BYTE>(shears.background.byte), shears.oneBit);
      }
      if (shears.premultiplied) {
        UnpremultiplyRow(shears.layout, RowAt(FreeImage_GetBits(result), FreeImage_GetPitch(result), row), resultWidth);
      }
    }
    return true;
  };
  return ForEachPiece((height + kRowsPerPiece - 1) / kRowsPerPiece, threads, shearRun);
}

Shears ShearsFor(FIBITMAP* image, double angle, int turns, const ZEM_Colour* colour) {
  Shears shears{};
  shears.geometry = GeometryOf(image, angle, turns);
  shears.bpp = FreeImage_GetBPP(image);
  CapabilityOf(image, &shears.layout);
  shears.turns = turns;
  shears.lowIsLight = LowIsLight(image);
  shears.wholePixels = MovesByWholePixels(image);
  const Backdrop backdrop = BackdropOf(image, shears.layout, colour);
  shears.premultiplied = backdrop.premultiplied;
  shears.background = backdrop.background;
  shears.oneBit = backdrop.oneBit;
  return shears;
}

}  // namespace

ShearGeometry GeometryOf(FIBITMAP* image, double angle, int turns) {
  const double radians = angle * kRadiansPerDegree;
  ShearGeometry geometry{std::sin(radians), std::tan(radians * 0.5), std::cos(radians), FreeImage_GetWidth(image),
                         FreeImage_GetHeight(image)};
  if (turns % 2 == 1) std::swap(geometry.width, geometry.height);
  return geometry;
}

bool ShearCanvasFits(const ShearGeometry& geometry) {
  for (long long side : {geometry.FirstWidth(), geometry.SecondHeight(), geometry.ResultWidth(), geometry.height}) {
    if (side < 1 || side > kMaxCanvasSide) return false;
  }
  return true;
}

std::unique_ptr<ShearPlan> PlanShears(FIBITMAP* image, double angle, int turns, const ZEM_Colour* background) {
  if (!ShearCanvasFits(GeometryOf(image, angle, turns))) return nullptr;
  std::unique_ptr<ShearPlan> plan(new (std::nothrow) ShearPlan);
  if (!plan) return nullptr;
  plan->image = image;
  plan->shears = ShearsFor(image, angle, turns, background);
  const ShearGeometry& geometry = plan->shears.geometry;
  const bool wholePixels = plan->shears.wholePixels;
  plan->rowShifts = FirstShifts(geometry, wholePixels);
  plan->columnShifts = ColumnShifts(geometry, wholePixels);
  plan->lastShifts = LastShifts(geometry, geometry.SecondHeight(), wholePixels);
  if (!plan->rowShifts || !plan->columnShifts || !plan->lastShifts) return nullptr;
  return plan;
}

FIBITMAP* PlannedCanvas(const ShearPlan& plan, long long rows) {
  const Shears& shears = plan.shears;
  if (rows < 1 || rows > shears.geometry.SecondHeight()) return nullptr;
  return AllocateCanvas(shears.geometry.ResultWidth(), rows, shears.layout.type, shears.bpp).release();
}

// The columns of the second pass that result columns from .. to - 1 of
// stored rows firstRow .. firstRow + rows - 1 are blended from: pixel x of
// a row moved right by o comes from columns x - o - 1 and x - o.
void SecondColumnsFor(const ShearPlan& plan, long long firstRow, long long rows, long long& from, long long& to) {
  int lowest = plan.lastShifts[firstRow].offset, highest = lowest;
  for (long long row = firstRow; row < firstRow + rows; ++row) {
    lowest = std::min(lowest, plan.lastShifts[row].offset);
    highest = std::max(highest, plan.lastShifts[row].offset);
  }
  const long long firstWidth = plan.shears.geometry.FirstWidth();
  from = std::clamp<long long>(from - highest - 1, 0, firstWidth);
  to = std::clamp<long long>(to - lowest, from, firstWidth);
}

bool MakeShearRows(const ShearPlan& plan, long long firstRow, FIBITMAP* result, int threads, long long fromColumn,
                   long long toColumn) {
  const long long rows = FreeImage_GetHeight(result);
  if (firstRow < 0 || rows < 1 || firstRow + rows > plan.shears.geometry.SecondHeight() ||
      FreeImage_GetWidth(result) != plan.shears.geometry.ResultWidth() || FreeImage_GetBPP(result) != plan.shears.bpp) {
    return false;
  }
  long long from = std::max(0LL, fromColumn), to = std::min(toColumn, plan.shears.geometry.ResultWidth());
  SecondColumnsFor(plan, firstRow, rows, from, to);
  RunImages run;
  return MakeRunImages(plan.shears, result, run) && ShearColumns(plan, firstRow, run, from, to, threads) &&
         ShearRowsLast(plan, firstRow, run, result, threads);
}

// The three passes over every row at once; the first is made inside the
// second, so that the only image made is the result and, for a 1-bit
// input, its grey levels.
FIBITMAP* RotateByShears(FIBITMAP* image, double angle, int turns, const ZEM_Colour* background, int threads) {
  const std::unique_ptr<ShearPlan> plan = PlanShears(image, angle, turns, background);
  if (!plan) return nullptr;
  OwnedImage result(PlannedCanvas(*plan, plan->shears.geometry.SecondHeight()));
  if (!result || !MakeShearRows(*plan, 0, result.get(), threads)) return nullptr;
  return result.release();
}

unsigned long long ShearBytes(FIBITMAP* image, double angle, int turns, int threads) {
  const ShearGeometry geometry = GeometryOf(image, angle, turns);
  SampleLayout layout{};
  CapabilityOf(image, &layout);
  Shears shears{};
  shears.geometry = geometry;
  shears.bpp = FreeImage_GetBPP(image);
  shears.layout = layout;
  const unsigned working = WorkingBpp(shears);
  const bool inPlace = LastPassInPlace(shears);
  const long long firstWidth = geometry.FirstWidth(), height = geometry.SecondHeight();
  const long long width = inPlace ? geometry.ResultWidth() : firstWidth, kept = std::min(width, firstWidth);
  auto imageBytes = [](long long w, long long h, unsigned bpp) {
    return PixelBlockBytes(w, h, bpp) + (bpp <= 8 ? (4ull << bpp) : 0);
  };
  // Held from start to end: the plan with its shift tables, the second
  // pass's images and, for a 1-bit input, the result apart from them.
  const unsigned long long held =
      sizeof(ShearPlan) + sizeof(Shift) * static_cast<unsigned long long>(geometry.height + firstWidth + height) +
      imageBytes(width, height, working) + (firstWidth > kept ? imageBytes(firstWidth - kept, height, working) : 0) +
      (inPlace ? 0 : imageBytes(geometry.ResultWidth(), height, shears.bpp));
  // The second pass: one band at a time per thread.
  const int bandWidth = ColumnBandFor(layout.PixelBytes());
  const FirstShear first{image, turns, geometry.width, geometry.height, shears.bpp == 1,
                         false, false, layout,         nullptr,         Background()};
  const long long spread = static_cast<long long>(std::ceil((bandWidth - 1) * std::fabs(geometry.sine))) + 1;
  // Each thread works on a band of its own, and in the last pass on a run
  // of rows with a scratch row of its own; no more threads than pieces.
  const long long bands = (firstWidth + bandWidth - 1) / bandWidth, runs = (height + kRowsPerPiece - 1) / kRowsPerPiece;
  const unsigned long long bandThreads = std::min<long long>(std::max(threads, 1), bands);
  const unsigned long long runThreads = std::min<long long>(std::max(threads, 1), runs);
  const unsigned long long secondPass = held + bandThreads * BandWorkingBytes(first, bandWidth, spread);
  const unsigned long long lastPass =
      held + (inPlace ? runThreads * static_cast<unsigned long long>(firstWidth) * layout.PixelBytes() : 0);
  return std::max(secondPass, lastPass);
}

}  // namespace zem
