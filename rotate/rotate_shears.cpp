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
#include "parallel.h"
#include "image_rows.h"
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
  for (int i = 0; i < 256; ++i) {
    palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
  }
}

// What every pass needs: the turn's geometry, the input's depth and
// samples, and how shifts, fills and thresholds are made for this picture,
// all decided once.
struct Shears {
  ShearGeometry geometry;
  unsigned bpp;             // the input's depth
  SampleLayout layout;      // the input's samples (bytes for 1 bit: its grey levels)
  int turns;                // quarter turns the first pass takes its rows through
  bool lowIsLight;          // the input's low bit or bytes are light
  bool wholePixels;         // palette indices that must not be blended
  bool premultiplied;       // varying alpha: sheared alpha-weighted
  Background background;
  OneBitFill oneBit;        // how a 1-bit input's result is thresholded and filled
  int threads;              // threads the passes may use (0 or 1: the caller's alone)
};

// The depth of the first two passes: 1-bit pictures are sheared as bytes.
unsigned WorkingBpp(const Shears& shears) { return shears.bpp == 1 ? 8 : shears.bpp; }

// What pass 2 makes. Pass 3 writes the result into the rows of the second
// intermediate whenever it keeps the depth: that image is then made
// ResultWidth wide, and when the first intermediate is wider still (a wide
// picture turned near 45 degrees), its columns from ResultWidth on are
// kept in `beyond`, an image of their own, until pass 3 has read them.
struct SecondPass {
  OwnedImage image;
  OwnedImage beyond;
};

bool LastPassInPlace(const Shears& shears) { return shears.bpp != 1; }

// Passes 1 and 2: column x of the first pass's image moves up by
// (W - 1 - x) x sine (for a positive sine) into SecondHeight rows, a band
// of columns at a time, each band making its columns of the first pass as
// it goes. For a 1-bit input the bytes are grey levels, and the palette is
// made to say so. The image is FirstWidth wide, or ResultWidth for a last
// pass in place, its columns past FirstWidth left as the library made them.
bool ShearColumns(FIBITMAP* image, const Shears& shears, SecondPass& second) {
  const ShearGeometry& geometry = shears.geometry;
  const long long firstWidth = geometry.FirstWidth();
  const long long width = LastPassInPlace(shears) ? geometry.ResultWidth() : firstWidth;
  const long long kept = std::min(width, firstWidth);
  const std::unique_ptr<Shift[]> rowShifts = FirstShifts(shears.geometry, shears.wholePixels);
  const std::unique_ptr<Shift[]> columnShifts = ColumnShifts(shears.geometry, shears.wholePixels);
  if (!rowShifts || !columnShifts) return false;
  second.image = AllocateCanvas(width, geometry.SecondHeight(), shears.layout.type, WorkingBpp(shears));
  if (!second.image) return false;
  if (firstWidth > kept) {
    second.beyond = AllocateCanvas(firstWidth - kept, geometry.SecondHeight(), shears.layout.type, WorkingBpp(shears));
    if (!second.beyond) return false;
  }
  if (shears.bpp == 1) WriteGreyRamp(second.image.get());
  const FirstShear first{image, shears.turns, geometry.width, geometry.height, shears.bpp == 1, shears.lowIsLight,
                         shears.premultiplied, shears.layout, rowShifts.get(), shears.background};
  const int bandWidth = ColumnBandFor(shears.layout.PixelBytes());
  return ShearFirstShearColumns(first, second.image.get(), 0, kept, columnShifts.get(), bandWidth, shears.threads) &&
         (!second.beyond || ShearFirstShearColumns(first, second.beyond.get(), kept, firstWidth, columnShifts.get(),
                                                   bandWidth, shears.threads));
}

// Rows of pass 3 that one thread takes at a time.
const long long kRowsPerPiece = 64;

// Pass 3 into ResultWidth columns, thresholded to 1 bit for a 1-bit input
// by its light bit. The rows of FirstWidth pixels come from the second
// pass; the result is its image itself when the pass runs in place. Runs
// of rows go to the threads; each run has its own scratch row.
OwnedImage ShearRowsLast(SecondPass second, const Shears& shears) {
  const ShearGeometry& geometry = shears.geometry;
  const long long firstWidth = geometry.FirstWidth();
  const long long resultWidth = geometry.ResultWidth();
  FIBITMAP* rows = second.image.get();
  const long long height = FreeImage_GetHeight(rows);
  const bool inPlace = LastPassInPlace(shears);
  const std::unique_ptr<Shift[]> shifts = LastShifts(shears.geometry, height, shears.wholePixels);
  if (!shifts) return nullptr;
  OwnedImage result;
  if (!inPlace) {
    result = AllocateCanvas(resultWidth, height, shears.layout.type, shears.bpp);
    if (!result) return nullptr;
  }
  FIBITMAP* target = inPlace ? rows : result.get();
  FIBITMAP* beyond = second.beyond.get();
  const std::size_t scratchBytes = inPlace ? std::size_t(firstWidth) * shears.layout.PixelBytes() : 0;
  auto shearRun = [&](long long piece) {
    std::unique_ptr<BYTE[]> scratch;
    if (inPlace) {
      scratch.reset(new (std::nothrow) BYTE[scratchBytes]);
      if (!scratch) return false;
    }
    const long long end = std::min(height, (piece + 1) * kRowsPerPiece);
    for (long long row = piece * kRowsPerPiece; row < end; ++row) {
      const Shift split = shifts[row];
      if (inPlace) {
        const BYTE* rest = beyond ? RowAt(FreeImage_GetBits(beyond), FreeImage_GetPitch(beyond), row) : nullptr;
        ShearRowInPlace(rows, static_cast<int>(row), static_cast<int>(firstWidth), split.offset, split.weight,
                        shears.background, scratch.get(), rest);
      } else {
        ShearRowToBits(RowAt(FreeImage_GetBits(rows), FreeImage_GetPitch(rows), row), static_cast<int>(firstWidth),
                       target, static_cast<int>(row), split.offset, split.weight,
                       static_cast<BYTE>(shears.background.byte), shears.oneBit);
      }
      if (shears.premultiplied) {
        UnpremultiplyRow(shears.layout, RowAt(FreeImage_GetBits(target), FreeImage_GetPitch(target), row),
                         resultWidth);
      }
    }
    return true;
  };
  if (!ForEachPiece((height + kRowsPerPiece - 1) / kRowsPerPiece, shears.threads, shearRun)) return nullptr;
  return inPlace ? std::move(second.image) : std::move(result);
}

Shears ShearsFor(FIBITMAP* image, double angle, int turns, const ZEM_Colour* colour, int threads) {
  Shears shears{};
  shears.threads = threads;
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
  ShearGeometry geometry{std::sin(radians), std::tan(radians * 0.5), std::cos(radians),
                         FreeImage_GetWidth(image), FreeImage_GetHeight(image)};
  if (turns % 2 == 1) std::swap(geometry.width, geometry.height);
  return geometry;
}

bool ShearCanvasFits(const ShearGeometry& geometry) {
  for (long long side : {geometry.FirstWidth(), geometry.SecondHeight(), geometry.ResultWidth(), geometry.height}) {
    if (side < 1 || side > kMaxCanvasSide) return false;
  }
  return true;
}

// The three passes; the first is made inside the second, so that the only
// images made are the second pass's and, unless the last pass works in
// place, the result.
FIBITMAP* RotateByShears(FIBITMAP* image, double angle, int turns, const ZEM_Colour* background, int threads) {
  if (!ShearCanvasFits(GeometryOf(image, angle, turns))) return nullptr;
  const Shears shears = ShearsFor(image, angle, turns, background, threads);
  SecondPass second;
  if (!ShearColumns(image, shears, second)) return nullptr;
  return ShearRowsLast(std::move(second), shears).release();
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
  // Images alive from the second pass to the end.
  const unsigned long long second =
      imageBytes(width, height, working) + (firstWidth > kept ? imageBytes(firstWidth - kept, height, working) : 0);
  // The second pass: the shifts, and one band at a time.
  const int bandWidth = ColumnBandFor(layout.PixelBytes());
  const FirstShear first{image, turns, geometry.width, geometry.height, shears.bpp == 1, false, false, layout,
                         nullptr, Background()};
  const long long spread = static_cast<long long>(std::ceil((bandWidth - 1) * std::fabs(geometry.sine))) + 1;
  const unsigned long long shifts = sizeof(Shift) * static_cast<unsigned long long>(geometry.height + firstWidth);
  // Each thread works on a band of its own, and in the last pass on a run
  // of rows with a scratch row of its own; no more threads than pieces.
  const long long bands = (firstWidth + bandWidth - 1) / bandWidth, runs = (height + kRowsPerPiece - 1) / kRowsPerPiece;
  const unsigned long long bandThreads = std::min<long long>(std::max(threads, 1), bands);
  const unsigned long long runThreads = std::min<long long>(std::max(threads, 1), runs);
  const unsigned long long secondPass = second + shifts + bandThreads * BandWorkingBytes(first, bandWidth, spread);
  // The last pass: its shifts, and a row of scratch per thread or the 1-bit result.
  const unsigned long long lastPass =
      second + sizeof(Shift) * static_cast<unsigned long long>(height) +
      (inPlace ? runThreads * static_cast<unsigned long long>(firstWidth) * layout.PixelBytes()
               : imageBytes(geometry.ResultWidth(), height, shears.bpp));
  return std::max(secondPass, lastPass);
}

}  // namespace zem
