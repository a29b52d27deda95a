// Exact quarter and half turns: pixels are moved, never changed.
//
// With W x H the source's size, (x, y) a source pixel and (x', y') a result
// pixel (stored rows count upward, so clockwise in (x, y) is clockwise on
// screen):
//
//   Rotate90   H x W   result (x', y') <- source (W - 1 - y', x')
//   Rotate180  W x H   result (x', y') <- source (W - 1 - x', H - 1 - y')
//   Rotate270  H x W   result (x', y') <- source (y', H - 1 - x')
//
// (TurnMap in rotate_internal.h states it for every step that needs it.)
//
// Results are fresh images, whose bytes (row padding included) the library
// sets to zero; no path writes a byte of row padding, and the 1-bit paths
// write only zero bits past a row's last pixel, so the padding stays zero.
#include "rotate_internal.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <type_traits>

namespace zem {
namespace {

const int kBlock = kTurnBlock;

struct Plane {
  BYTE* bits;
  unsigned pitch;
  int width;
  int height;
};

Plane PlaneOf(FIBITMAP* image) {
  return {FreeImage_GetBits(image), FreeImage_GetPitch(image),
          static_cast<int>(FreeImage_GetWidth(image)),
          static_cast<int>(FreeImage_GetHeight(image))};
}

// A fresh image of the given size with the source's depth and image type.
FIBITMAP* AllocateLike(FIBITMAP* source, unsigned width, unsigned height) {
  return FreeImage_AllocateT(FreeImage_GetImageType(source), width, height,
                             FreeImage_GetBPP(source), 0, 0, 0);
}


void SetBit(BYTE* row, int x) { row[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7)); }

void ClearBit(BYTE* row, int x) { row[x >> 3] &= static_cast<BYTE>(~(0x80 >> (x & 7))); }

// Quarter turn of a byte-per-sample picture, block by block. `clockwise`
// picks Rotate90's mapping, otherwise Rotate270's. The result's columns are
// the outer bands, its rows the inner ones; inside a block each result row
// reads one source column, so one block touches 64 rows of each image.
template <unsigned Bytes>
void QuarterTurnPixels(const Plane& src, const Plane& dst, bool clockwise) {
  const TurnMap map{src.width, src.height, clockwise ? 1 : 3};
  // Source rows are linear in the result column: first + step xr.
  const long long first = map.Row(0, 0), step = map.Row(0, 1) - first;
  for (int c0 = 0; c0 < dst.width; c0 += kBlock) {
    const int c1 = std::min(dst.width, c0 + kBlock);
    for (int r0 = 0; r0 < dst.height; r0 += kBlock) {
      const int r1 = std::min(dst.height, r0 + kBlock);
      for (int yr = r0; yr < r1; ++yr) {
        BYTE* out = RowAt(dst.bits, dst.pitch, yr);
        const long long srcX = map.Column(yr, 0);  // one source column per result row
        for (int xr = c0; xr < c1; ++xr) {
          const BYTE* in = RowAt(src.bits, src.pitch, first + step * xr) + std::size_t(srcX) * Bytes;
          std::memcpy(out + std::size_t(xr) * Bytes, in, Bytes);
        }
      }
    }
  }
}

void QuarterTurnBytes(const Plane& src, const Plane& dst, unsigned bytes, bool clockwise) {
  WithPixelBytes(bytes, [&](auto size) { QuarterTurnPixels<decltype(size)::value>(src, dst, clockwise); });
}

// Quarter turn of a 1-bit picture, a result byte at a time. Result byte
// `band` of a row holds result columns 8 band .. 8 band + 7, which are 8
// source rows; each source byte of those rows gives an 8 x 8 block of bits, turned into 8
// result bytes, one per result row. Only the W pixel bits of a source row
// are used, so its padding never reaches the result, and rows past the
// picture read as 0, so the result's padding bits stay 0. Result row yr
// comes from source column x = Column(yr), that is W - 1 - yr (clockwise)
// or yr, and so source column x goes to result row Column(x) too.
void QuarterTurnBits(const Plane& src, const Plane& dst, bool clockwise) {
  const TurnMap map{src.width, src.height, clockwise ? 1 : 3};
  for (int band = 0; 8 * band < src.height; ++band) {
    const BYTE* sourceRows[8];
    for (int k = 0; k < 8; ++k) {
      const int xr = 8 * band + k;
      sourceRows[k] = xr < src.height ? RowAt(src.bits, src.pitch, map.Row(0, xr)) : nullptr;
    }
    for (int sourceByte = 0; 8 * sourceByte < src.width; ++sourceByte) {
      unsigned block[8];
      for (int k = 0; k < 8; ++k) block[k] = sourceRows[k] ? sourceRows[k][sourceByte] : 0;
      for (int bit = 0; bit < 8 && 8 * sourceByte + bit < src.width; ++bit) {
        unsigned turned = 0;
        for (int k = 0; k < 8; ++k) turned |= ((block[k] >> (7 - bit)) & 1u) << (7 - k);
        const long long yr = map.Column(8 * sourceByte + bit, 0);
        RowAt(dst.bits, dst.pitch, yr)[band] = static_cast<BYTE>(turned);
      }
    }
  }
}

// A half turn: result row yr is source row Row(yr) read backwards.
template <unsigned Bytes>
void HalfTurnPixels(const Plane& src, const Plane& dst) {
  const TurnMap map{src.width, src.height, 2};
  for (int yr = 0; yr < dst.height; ++yr) {
    const BYTE* in = RowAt(src.bits, src.pitch, map.Row(yr, 0));
    BYTE* out = RowAt(dst.bits, dst.pitch, yr);
    const long long last = map.Column(yr, 0);  // the source column of result column 0
    for (int xr = 0; xr < dst.width; ++xr) {
      std::memcpy(out + std::size_t(xr) * Bytes, in + std::size_t(last - xr) * Bytes, Bytes);
    }
  }
}

void HalfTurnBytes(const Plane& src, const Plane& dst, unsigned bytes) {
  WithPixelBytes(bytes, [&](auto size) { HalfTurnPixels<decltype(size)::value>(src, dst); });
}

void HalfTurnBits(const Plane& src, const Plane& dst) {
  const TurnMap map{src.width, src.height, 2};
  for (int yr = 0; yr < dst.height; ++yr) {
    const BYTE* in = RowAt(src.bits, src.pitch, map.Row(yr, 0));
    BYTE* out = RowAt(dst.bits, dst.pitch, yr);
    for (int xr = 0; xr < dst.width; ++xr) {
      if (BitAt(in, map.Column(yr, xr))) SetBit(out, xr); else ClearBit(out, xr);
    }
  }
}

// A turn by `turns` quarter turns clockwise (1 to 3) into the plane `dst`,
// the result's size.
void TurnInto(FIBITMAP* source, int turns, const Plane& dst) {
  SampleLayout layout{};
  const Capability capability = CapabilityOf(source, &layout);
  assert(capability != Capability::kNone && turns >= 1 && turns <= 3);
  (void)capability;
  const bool bits = FreeImage_GetBPP(source) == 1;
  const Plane src = PlaneOf(source);
  if (turns == 2) {
    if (bits) HalfTurnBits(src, dst);
    else HalfTurnBytes(src, dst, layout.PixelBytes());
  } else if (bits) {
    QuarterTurnBits(src, dst, turns == 1);
  } else {
    QuarterTurnBytes(src, dst, layout.PixelBytes(), turns == 1);
  }
}

}  // namespace

FIBITMAP* TurnExactly(FIBITMAP* source, int turns) {
  const bool quarter = turns != 2;
  FIBITMAP* result = AllocateLike(source, quarter ? FreeImage_GetHeight(source) : FreeImage_GetWidth(source),
                                  quarter ? FreeImage_GetWidth(source) : FreeImage_GetHeight(source));
  if (!result) return nullptr;
  const Plane dst = PlaneOf(result);
  TurnInto(source, turns, dst);
  return result;
}

FIBITMAP* Rotate90(FIBITMAP* source) { return TurnExactly(source, 1); }

FIBITMAP* Rotate180(FIBITMAP* source) { return TurnExactly(source, 2); }

FIBITMAP* Rotate270(FIBITMAP* source) { return TurnExactly(source, 3); }


}  // namespace zem
