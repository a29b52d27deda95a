// Exact moves: quarter and half turns, each perhaps after a mirror, the
// pixels moved and never changed. TurnMap (turn_map.h) says where each
// result pixel comes from; with W x H the source's size, (x, y) a source
// pixel and (x', y') a result pixel (stored rows count upward, so clockwise
// in (x, y) is clockwise on screen), unmirrored:
//
//   1 turn    H x W   result (x', y') <- source (W - 1 - y', x')
//   2 turns   W x H   result (x', y') <- source (W - 1 - x', H - 1 - y')
//   3 turns   H x W   result (x', y') <- source (y', H - 1 - x')
//
// A quarter turn's result row reads one source column, a half turn's (or a
// mirror's) one source row, forwards or backwards.
//
// Results are fresh images, whose bytes (row padding included) the library
// sets to zero; no path writes a byte of row padding, and the 1-bit paths
// write only zero bits past a row's last pixel, so the padding stays zero.
#include "exact_turns.h"

#include "bits.h"
#include "image_rows.h"
#include "samples.h"
#include "tuning.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <type_traits>

namespace zem {
namespace {

const int kBlock = kTurnBlock;

// Stored rows first .. first + height - 1 of an image `width` pixels wide;
// row `first` at `bits`.
struct Plane {
  BYTE* bits;
  unsigned pitch;
  int width;
  int height;
  int first = 0;

  int End() const { return first + height; }
  BYTE* Row(long long y) const { return RowAt(bits, pitch, y - first); }
};

Plane PlaneOf(FIBITMAP* image, int first = 0) {
  return {FreeImage_GetBits(image), FreeImage_GetPitch(image), static_cast<int>(FreeImage_GetWidth(image)),
          static_cast<int>(FreeImage_GetHeight(image)), first};
}

// A fresh image of the given size with the source's depth and image type.
FIBITMAP* AllocateLike(FIBITMAP* source, unsigned width, unsigned height) {
  return FreeImage_AllocateT(FreeImage_GetImageType(source), width, height, FreeImage_GetBPP(source), 0, 0, 0);
}

// Quarter turn of a picture of whole-byte pixels, block by block. The
// result's columns are the outer bands, its rows the inner ones; inside a
// block each result row reads one source column, so one block touches 64
// rows of each image.
template <unsigned Bytes>
void QuarterTurnPixels(const Plane& src, const Plane& dst, const TurnMap& map) {
  // Source rows are linear in the result column: first + step xr.
  const long long first = map.Row(0, 0), step = map.Row(0, 1) - first;
  for (int c0 = 0; c0 < dst.width; c0 += kBlock) {
    const int c1 = std::min(dst.width, c0 + kBlock);
    for (int r0 = dst.first; r0 < dst.End(); r0 += kBlock) {
      const int r1 = std::min(dst.End(), r0 + kBlock);
      for (int yr = r0; yr < r1; ++yr) {
        BYTE* out = dst.Row(yr);
        const long long srcX = map.Column(yr, 0);  // one source column per result row
        for (int xr = c0; xr < c1; ++xr) {
          const BYTE* in = RowAt(src.bits, src.pitch, first + step * xr) + std::size_t(srcX) * Bytes;
          std::memcpy(out + std::size_t(xr) * Bytes, in, Bytes);
        }
      }
    }
  }
}

void QuarterTurnBytes(const Plane& src, const Plane& dst, unsigned bytes, const TurnMap& map) {
  WithPixelBytes(bytes, [&](auto size) { QuarterTurnPixels<decltype(size)::value>(src, dst, map); });
}

// Quarter turn of a 1-bit picture, a result byte at a time. Result byte
// `band` of a row holds result columns 8 band .. 8 band + 7, which are 8
// source rows; each source byte of those rows gives an 8 x 8 block of
// bits, turned into 8 result bytes, one per result row. Only the W pixel
// bits of a source row are used, so its padding never reaches the result,
// and rows past the picture read as 0, so the result's padding bits stay 0.
// Result row yr comes from source column x = Column(yr), that is W - 1 - yr
// or yr, and so source column x goes to result row Column(x) too; only
// the source bytes holding the columns of the plane's rows are read.
void QuarterTurnBits(const Plane& src, const Plane& dst, const TurnMap& map) {
  const long long a = map.Column(dst.first, 0), b = map.Column(dst.End() - 1, 0);
  const int firstByte = int(std::min(a, b) / 8), endByte = int(std::max(a, b) / 8 + 1);
  for (int band = 0; 8 * band < src.height; ++band) {
    const BYTE* sourceRows[8];
    for (int k = 0; k < 8; ++k) {
      const int xr = 8 * band + k;
      sourceRows[k] = xr < src.height ? RowAt(src.bits, src.pitch, map.Row(0, xr)) : nullptr;
    }
    for (int sourceByte = firstByte; sourceByte < endByte; ++sourceByte) {
      unsigned block[8];
      for (int k = 0; k < 8; ++k) block[k] = sourceRows[k] ? sourceRows[k][sourceByte] : 0;
      for (int bit = 0; bit < 8 && 8 * sourceByte + bit < src.width; ++bit) {
        unsigned turned = 0;
        for (int k = 0; k < 8; ++k) {
          if (BitOfByte(block[k], bit)) turned |= BitMask(k);
        }
        const long long yr = map.Column(8 * sourceByte + bit, 0);
        if (yr >= dst.first && yr < dst.End()) dst.Row(yr)[band] = static_cast<BYTE>(turned);
      }
    }
  }
}

// A half turn or a mirror (or both, or neither): result row yr is source
// row Row(yr), read forwards or backwards.
template <unsigned Bytes>
void RowMovePixels(const Plane& src, const Plane& dst, const TurnMap& map) {
  const std::ptrdiff_t step = map.Column(0, 1) - map.Column(0, 0);
  for (int yr = dst.first; yr < dst.End(); ++yr) {
    const BYTE* in = RowAt(src.bits, src.pitch, map.Row(yr, 0));
    BYTE* out = dst.Row(yr);
    const BYTE* first = in + std::size_t(map.Column(yr, 0)) * Bytes;  // the source pixel of result column 0
    for (int xr = 0; xr < dst.width; ++xr) {
      std::memcpy(out + std::size_t(xr) * Bytes, first + step * xr * std::ptrdiff_t(Bytes), Bytes);
    }
  }
}

void RowMoveBytes(const Plane& src, const Plane& dst, unsigned bytes, const TurnMap& map) {
  WithPixelBytes(bytes, [&](auto size) { RowMovePixels<decltype(size)::value>(src, dst, map); });
}

void RowMoveBits(const Plane& src, const Plane& dst, const TurnMap& map) {
  for (int yr = dst.first; yr < dst.End(); ++yr) {
    const BYTE* in = RowAt(src.bits, src.pitch, map.Row(yr, 0));
    BYTE* out = dst.Row(yr);
    for (int xr = 0; xr < dst.width; ++xr) PutBit(out, xr, BitAt(in, map.Column(yr, xr)));
  }
}

// The move of `map` into the plane `dst`, rows of the result.
void MoveInto(FIBITMAP* source, const TurnMap& map, const Plane& dst) {
  SampleLayout layout{};
  const Capability capability = CapabilityOf(source, &layout);
  assert(capability != Capability::kNone && map.turns >= 0 && map.turns <= 3);
  (void)capability;
  const bool oneBit = FreeImage_GetBPP(source) == 1;
  const Plane src = PlaneOf(source);
  if (map.turns % 2 == 0) {
    if (oneBit) RowMoveBits(src, dst, map);
    else RowMoveBytes(src, dst, layout.PixelBytes(), map);
  } else if (oneBit) {
    QuarterTurnBits(src, dst, map);
  } else {
    QuarterTurnBytes(src, dst, layout.PixelBytes(), map);
  }
}

}  // namespace

FIBITMAP* MoveExactly(FIBITMAP* source, const TurnMap& map) {
  const bool quarter = map.turns % 2 == 1;
  FIBITMAP* result = AllocateLike(source, quarter ? FreeImage_GetHeight(source) : FreeImage_GetWidth(source),
                                  quarter ? FreeImage_GetWidth(source) : FreeImage_GetHeight(source));
  if (!result) return nullptr;
  MoveInto(source, map, PlaneOf(result));
  return result;
}

void MoveRowsExactly(FIBITMAP* source, const TurnMap& map, long long first, FIBITMAP* into) {
  const Plane dst = PlaneOf(into, int(first));
  if (map.turns == 0 && !map.mirrored) {
    // Nothing moves: the rows as stored, padding and all, as a copy has them.
    const unsigned pitch = FreeImage_GetPitch(source);
    for (int y = dst.first; y < dst.End(); ++y) std::memcpy(dst.Row(y), FreeImage_GetScanLine(source, y), pitch);
    return;
  }
  // Every pixel byte is written; what else the rows hold is made zero, as
  // in a fresh image: a 1-bit row's bits past its last pixel, the padding.
  const unsigned bpp = FreeImage_GetBPP(source);
  const std::size_t pixels = bpp == 1 ? 0 : std::size_t(dst.width) * (bpp / 8);
  for (int y = dst.first; y < dst.End(); ++y) std::memset(dst.Row(y) + pixels, 0, dst.pitch - pixels);
  MoveInto(source, map, dst);
}

FIBITMAP* TurnExactly(FIBITMAP* source, int turns) {
  return MoveExactly(source, TurnMap{FreeImage_GetWidth(source), FreeImage_GetHeight(source), turns});
}

}  // namespace zem
