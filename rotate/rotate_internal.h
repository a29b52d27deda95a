// The engine's internal steps. Angles here are in the engine's own sense:
// degrees, positive turns clockwise as displayed (the public call negates).
//
// Images are stored bottom-up: stored row 0 is the bottom row as displayed.
// Pixel (x, y) is column x (0 at the left) of stored row y (0 at the bottom).
#ifndef ZEM_ROTATE_INTERNAL_H
#define ZEM_ROTATE_INTERNAL_H

#include <FreeImage.h>

#include "zem_rotate.h"

#include "samples.h"
#include "tuning.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace zem {

// Pixels of a row are read and written eight bytes at a time, the first in
// memory as the lowest byte of a 64-bit word.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the engine is written for little-endian machines");

// Start of stored row `row`, computed in 64-bit arithmetic so that pictures
// of more than 2 GiB are addressed correctly.
template <class Byte>
inline Byte* RowAt(Byte* bits, unsigned pitch, long long row) {
  return bits + static_cast<std::ptrdiff_t>(pitch) * static_cast<std::ptrdiff_t>(row);
}

// Calls job(std::integral_constant<unsigned, B>()) for a pixel of B bytes,
// so that each pixel size gets a copy loop of its own.
template <class Job>
void WithPixelBytes(unsigned bytes, Job job) {
  switch (bytes) {
    case 1: return job(std::integral_constant<unsigned, 1>());
    case 2: return job(std::integral_constant<unsigned, 2>());
    case 3: return job(std::integral_constant<unsigned, 3>());
    case 4: return job(std::integral_constant<unsigned, 4>());
    case 6: return job(std::integral_constant<unsigned, 6>());
    case 8: return job(std::integral_constant<unsigned, 8>());
    case 12: return job(std::integral_constant<unsigned, 12>());
    default: assert(bytes == 16); return job(std::integral_constant<unsigned, 16>());
  }
}

// Whether pixel x of a 1-bit row is a set bit (the leftmost pixel is the
// top bit of the row's first byte).
inline bool BitAt(const BYTE* row, long long x) { return (row[x >> 3] & (0x80 >> (x & 7))) != 0; }

// Eight pixels of a 1-bit row byte as eight bytes, 0xFF for a set bit: the
// leftmost pixel (the top bit) first in memory.
struct BitExpansion {
  std::uint64_t bytes[256];
  constexpr BitExpansion() : bytes() {
    for (unsigned b = 0; b < 256; ++b) {
      for (unsigned k = 0; k < 8; ++k) {
        if (b & (0x80u >> k)) bytes[b] |= std::uint64_t(0xFF) << (8 * k);
      }
    }
  }
};
inline constexpr BitExpansion kExpand;

// Bytes, blended as every other integer sample (samples.h).
using ByteMath = SampleMath<BYTE>;

// Releases an image the engine made when it goes out of scope, unless it
// is handed on with release().
struct Unloader {
  void operator()(FIBITMAP* image) const { FreeImage_Unload(image); }
};
using OwnedImage = std::unique_ptr<FIBITMAP, Unloader>;

// What a shear writes outside its run: a run of `runLength` pixels placed at
// `offset` in a row or column of `length` pixels is blended with the
// background at both ends, as if the background went on outside the
// picture. Calls fill(from, to) for the background pixels before the run
// (0 .. offset - 1) and after its blended edge, and edge(at) for the pixel
// just after the run (the background blended with the run's last pixel),
// each only where it lies inside 0 .. length - 1.
template <class Fill, class Edge>
void FinishOutsideRun(long long runLength, long long offset, long long length, Fill fill, Edge edge) {
  if (offset > 0) fill(0LL, offset < length ? offset : length);
  const long long end = runLength + offset;
  if (end >= 0 && end < length) edge(end);
  if (end + 1 < length) fill(end + 1 > 0 ? end + 1 : 0LL, length);
}

// What the engine does with a picture and a user angle (degrees, positive
// counter-clockwise): the path, and for the turning paths the quarter turns
// clockwise (0 to 3) and the residual angle in the engine's sense, in
// (-45, 45] or (315, 360], that the shears are left with (0 for none).
// This is the one place that decides; ZEM_RotationPathFor reports it.
// `kernel` tells whether the shears use the filter's kernel (filtered_shears.h).
struct Decision {
  ZEM_RotationPath path;
  int turns;
  double residual;
  bool kernel;
};
Decision Decide(FIBITMAP* image, double angle, const ZEM_Colour* background = nullptr,
                ZEM_Filter filter = ZEM_FILTER_CLASSIC);

// Where pixel x of row y of a picture turned by `turns` quarter turns
// clockwise (1: Rotate90, 2: Rotate180, 3: Rotate270) lies in the source,
// `width` x `height` pixels as stored: column Column(y, x) of stored row
// Row(y, x). The one statement of the turns' mapping, for the exact turns
// and for the shears that read a turned picture without making it.
struct TurnMap {
  long long width, height;
  int turns;

  long long Row(long long y, long long x) const {
    switch (turns) {
      case 1: return x;
      case 2: return height - 1 - y;
      case 3: return height - 1 - x;
      default: return y;
    }
  }
  long long Column(long long y, long long x) const {
    switch (turns) {
      case 1: return width - 1 - y;
      case 2: return width - 1 - x;
      case 3: return y;
      default: return x;
    }
  }
};

// Exact turns. Rotate90 is a quarter turn clockwise, Rotate270 counter-
// clockwise. The result has the source's depth and image type, a palette as
// the library gives a new image, and zero row padding; nullptr when the
// allocation fails. The source's capability is at least kQuarterTurns.
FIBITMAP* Rotate90(FIBITMAP* source);
FIBITMAP* Rotate180(FIBITMAP* source);
FIBITMAP* Rotate270(FIBITMAP* source);
FIBITMAP* TurnExactly(FIBITMAP* source, int turns);  // turns: 1 to 3, clockwise

// The three shears of a turn by `angle` degrees (the engine's sense) of a
// width x height picture (as turned by the quarter turns first): the
// angle's sine, half-angle tangent and cosine, and the sizes of the two
// intermediates and the result, each computed in one fixed order of double
// operations.
struct ShearGeometry {
  double sine, tangent, cosine;
  long long width, height;

  // round(|tangent| H) + W: pass 1 moves rows right.
  long long FirstWidth() const { return width + static_cast<long long>(std::fabs(tangent) * height + 0.5); }
  // round(cos H + W |sin|) + 1: pass 2 moves columns up.
  long long SecondHeight() const { return static_cast<long long>(cosine * height + width * std::fabs(sine) + 0.5) + 1; }
  // round(|sin| H + W cos) + 1: pass 3 moves rows right again.
  long long ResultWidth() const { return static_cast<long long>(std::fabs(sine) * height + width * cosine + 0.5) + 1; }
};
ShearGeometry GeometryOf(FIBITMAP* image, double angle, int turns);

// Whether every image of those shears has sides of 1 to kMaxCanvasSide.
bool ShearCanvasFits(const ShearGeometry& geometry);

// Three-shear rotation by `angle` in (-45, 45] or (315, 360], never 0, of
// `image` turned by `turns` quarter turns clockwise first (0 to 3): the same
// bytes as RotateByShears of Rotate90/180/270's result carrying the source's
// palette, without ever making that image (its pixels are turned a small
// tile at a time as the first pass reads them). Returns a new image of the source's
// type and depth on a canvas that holds the whole turned picture, or
// nullptr when an allocation fails or the canvas would be too large. Sets
// no palette, transparency or resolution on the result; the source's
// capability is kAnyAngle. The corners are of `background` (see
// BackdropOf), which BackgroundAvailable must allow.
// The passes split their bands of columns and runs of rows over `threads`
// threads (0 or 1: the caller's alone); the bytes are the same for any count.
FIBITMAP* RotateByShears(FIBITMAP* image, double angle, int turns = 0, const ZEM_Colour* background = nullptr,
                         int threads = 1);

// A shift of `shift` pixels as a whole-pixel offset, floor(d), and a weight in
// 256ths of a pixel, 1..255, for the shears. With wholePixels the shift is
// rounded to the nearest pixel, with weight 1 (no blending).
struct Shift {
  int offset;
  int weight;
};
Shift SplitShift(double shift, bool wholePixels);

// Shears stored row `row` of `source` into the same row of `destination`:
// source pixel x goes to destination pixel x + offset, keeping 256 - weight
// of itself and passing weight/256 to the pixel on its right. The run is
// blended with the background at both ends, as if the background went on
// outside the picture: pixel offset holds source pixel 0 blended with the
// background, pixel offset + width the background blended with the last
// source pixel; the pixels before and after those are background. The
// direction follows the source: any type that shears (kAnyAngle) to the
// same type; 1 bit to 8-bit brightness; and with toBilevel, 8 bits to 1 bit
// by threshold (128 and above is light).
void ShearRow(FIBITMAP* source, FIBITMAP* destination, int row, int offset,
              int weight, const Background& background, int toBilevel);

// The bit that stands for the lighter of a 1-bit picture's two colours: 0
// for FIC_MINISWHITE, 1 for FIC_MINISBLACK, and otherwise the entry with the
// larger red + green + blue (entry 1 on a tie). When the transparency table
// makes exactly one entry fully transparent, that entry is the light one:
// the background, corners and fills are made of it.
int LightBitOf(FIBITMAP* image);

// Whether low values are the light ones: a 1-bit picture whose light bit is
// 0, or an 8-bit picture whose bytes are darkness (FIC_MINISWHITE). Never
// for deeper pictures (the library would look through every pixel of a
// 32-bit picture for its colour type).
bool LowIsLight(FIBITMAP* image);

// The background byte of the shears for a picture without varying alpha:
// for an 8-bit picture the lowest fully transparent palette index, or else
// the index nearest to white (the largest red + green + blue, ties going to
// the highest index); 255 for every other.
int BackgroundOf(FIBITMAP* image);

// Whether an 8-bit picture's indices are moved by whole pixels only, never
// blended: a colour palette, or a transparency table with an entry below 255.
bool MovesByWholePixels(FIBITMAP* image);

// Transparency. A picture with an alpha channel (32-bit, RGBA16, RGBAF)
// has varying alpha when at least one pixel's alpha is below opaque (255,
// 65535, 1.0) and at least one is above 0 (alpha 0 everywhere is an unused
// fourth byte). Such a picture is sheared on premultiplied colours against
// a transparent background (0 in every sample), and divided back
// afterwards. Bytes: c x a / 255 rounded, back as min(255, round(c x 255 /
// a)); 16 bits: (c x a + 32767) div 65535, back as min(65535, (c x 65535 +
// a div 2) div a); floats: c x a, back as c / a. Alpha 0 (for floats, 0 or
// below) comes back as transparent white.
enum class AlphaUse {
  kNoAlpha,  // no alpha channel
  kOpaque,   // some alpha above 0, none below opaque
  kUnused,   // alpha 0 everywhere
  kVarying,  // some below opaque and some above 0
};
AlphaUse AlphaUseOf(FIBITMAP* image);
bool HasVaryingAlpha(FIBITMAP* image);
void PremultiplyRow(const SampleLayout& layout, const BYTE* in, BYTE* out, long long width);  // in may be out
void UnpremultiplyRow(const SampleLayout& layout, BYTE* pixels, long long width);            // in place

// A palette picture's transparency table: the entries it holds (at most the
// palette's), whether any is below 255, the lowest fully transparent index
// (-1 for none), and a copy onto another picture of the same depth.
int TransparencyCountOf(FIBITMAP* image);
bool HasSeeThroughEntries(FIBITMAP* image);
int ClearIndexOf(FIBITMAP* image);
void CopyTransparency(FIBITMAP* from, FIBITMAP* to);

// ShearRow from a row held anywhere: its pixels, width in pixels and depth,
// and whether low values are light in the picture it belongs to.
struct SourceRow {
  const BYTE* pixels;
  int width;
  unsigned bpp;
  bool lowIsLight;
  SampleLayout layout;
};

// How an 8-bit row becomes 1-bit: the bit a light value gets, and the bit
// every pixel outside the run and its blended edge gets.
struct Bilevel {
  int lightBit;
  int fillBit;
};

// How one rotation meets its background, decided once for every pass: the
// background's samples, whether the picture is sheared alpha-weighted, and
// for a 1-bit picture its light and fill bits.
//   - `colour` null: the picture's own (BackgroundOf; transparent for a
//     picture with varying alpha; the light bit for 1 bit).
//   - 1 bit: the bit of the nearer of its two colours (the squared distance
//     in red, green and blue, the lower entry on a tie), or for alpha 0 the
//     fully transparent entry; the grey passes use 255 or 0 for it.
//   - 8 bits: the nearest palette entry, or for alpha 0 the lowest fully
//     transparent one.
//   - 24 bits: the colour (alpha cannot be held).
//   - Pictures with an alpha channel: the colour and alpha, alpha-weighted
//     when the picture's alpha varies or the colour's is below 255 (unless
//     the picture's alpha is unused, 0 everywhere), the background then
//     premultiplied too.
//   - Other samples: the colour scaled to the type's range (255 to 65535 or
//     1.0), one-channel types taking the mean of red, green and blue.
struct Backdrop {
  Background background;
  bool premultiplied;
  Bilevel bits;
};
Backdrop BackdropOf(FIBITMAP* image, const SampleLayout& layout, const ZEM_Colour* colour);

// False only when `colour` is transparent (alpha 0) and `image` is a
// palette picture with no fully transparent entry to make it of.
bool BackgroundAvailable(FIBITMAP* image, const ZEM_Colour* colour);

// `bilevel` is null for the same-depth and 1-bit-to-bytes directions.
void ShearRowFrom(const SourceRow& source, FIBITMAP* destination, int row, int offset, int weight,
                  const Background& background, const Bilevel* bilevel);

// ShearRow from the first `sourceWidth` pixels of stored row `row` of
// `image` into the whole of the same row, any type but 1 bit; the same
// bytes as ShearRow from an image of those pixels into one of this width.
// When sourceWidth exceeds the image's width, the pixels past it come from
// `beyond`. `scratch` holds sourceWidth pixels.
void ShearRowInPlace(FIBITMAP* image, int row, int sourceWidth, int offset, int weight,
                     const Background& background, BYTE* scratch, const BYTE* beyond = nullptr);

// Shears `column` of `source` into the same column of `destination`: source
// row y goes to destination row y + offset, passing weight/256 of each pixel
// to the row above. The run is blended with the background at both ends, as
// in ShearRow; the rows below and above those are background.
// Any type that shears except 1 bit.
void ShearColumn(FIBITMAP* source, FIBITMAP* destination, int column,
                 int offset, int weight, const Background& background);

// ShearColumn for the `count` columns from `firstColumn` on (1 to 256),
// column firstColumn + i moved by shifts[i], giving the same bytes. It walks
// both images along their rows, which is much kinder to caches on large
// pictures than walking down one column at a time. It keeps blended rows of
// the band in a buffer of its own, of count pixels times 65 rows more than
// the spread of the offsets (the largest less the smallest, plus one). When
// the spread is over 4096 rows or the buffer cannot be had, it goes one
// column at a time.
void ShearColumnBand(FIBITMAP* source, FIBITMAP* destination, int firstColumn, int count,
                     const Shift* shifts, const Background& background);

// The first pass as the second asks for it: row y of `image` turned by
// `turns` quarter turns clockwise (0 to 3), width x height pixels, sheared
// right by rowShifts[y] as ShearRowFrom does, into as many columns as the
// column pass reads. A 1-bit input is sheared as 8-bit brightness (light
// 255, dark 0); `layout` is then one byte sample.
struct FirstShear {
  FIBITMAP* image;
  int turns;
  long long width, height;
  bool bits;
  bool lowIsLight;
  bool premultiplied;  // colours premultiplied before shearing
  SampleLayout layout;
  const Shift* rowShifts;
  Background background;
};

// The bytes that ShearColumnBand writes for columns from .. to - 1 of the
// first pass's image, column x moved by columnShifts[x], a band of
// bandWidth columns (at most 256) at a time, without that image: each band
// makes its own columns of each of its rows from the input as it reads
// them, in a few KB. Column from goes to column 0 of `destination`, which
// is at least to - from wide. False when that memory cannot be had.
bool ShearFirstShearColumns(const FirstShear& first, FIBITMAP* destination, long long from, long long to,
                            const Shift* columnShifts, int bandWidth, int threads = 1);

}  // namespace zem

#endif
