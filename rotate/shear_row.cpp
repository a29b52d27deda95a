// Row shear: moves one row sideways by offset + weight/256 pixels.
//
// Every byte p of a source pixel is split into its left part
// (p * weight) >> 8, which moves on to the next pixel to the right, and the
// rest, p - left, which stays. Destination pixel x + offset receives
//   p(x) - left(x) + left(x - 1),      with left(-1) = 0,
// a value that never leaves 0..255. Pixels 0..offset and those after the run
// are background: source pixel 0 itself never shows (it is overwritten by
// the fill at `offset`), only its left part does, in pixel offset + 1.
#include "rotate_internal.h"

#include <algorithm>

namespace zem {
namespace {

struct RowSpan {
  int sourceWidth;
  int destinationWidth;
  int offset;
};

// Blends one byte plane of the run: `sample(x)` reads source value x and
// `store(X, value)` writes destination pixel X. Source pixels that fall off
// the left edge still hand their left part on; those that fall off the
// right edge are dropped.
template <class Sample, class Store>
void BlendRun(const RowSpan& span, unsigned weight, Sample sample, Store store) {
  const long long offset = span.offset;
  const long long first = std::max(0LL, -offset);
  const long long stop = std::min<long long>(span.sourceWidth, span.destinationWidth - offset);
  unsigned carry = first > 0 && first <= span.sourceWidth ? (sample(first - 1) * weight) >> 8 : 0;
  for (long long x = first; x < stop; ++x) {
    const unsigned p = sample(x);
    const unsigned left = (p * weight) >> 8;
    store(x + offset, p - left + carry);
    carry = left;
  }
}

// Calls paint(from, to) for the background spans, clipped to the row:
// pixels 0..offset when offset >= 0, and from the end of the run onwards.
template <class Paint>
void FillOutsideRun(const RowSpan& span, Paint paint) {
  const long long width = span.destinationWidth;
  if (span.offset >= 0) paint(0LL, std::min<long long>(span.offset, width - 1) + 1);
  const long long end = static_cast<long long>(span.sourceWidth) + span.offset;
  if (end < width) paint(std::max(0LL, end), width);
}

bool BitAt(const BYTE* row, long long x) { return (row[x >> 3] & (0x80 >> (x & 7))) != 0; }

void PutBit(BYTE* row, long long x, bool on) {
  const BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
  row[x >> 3] = on ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
}

// 8, 24 or 32 bits to the same depth; each byte of a pixel is its own plane.
void ShearBytes(const BYTE* in, BYTE* out, const RowSpan& span, unsigned bytes,
                unsigned weight, BYTE background) {
  for (unsigned k = 0; k < bytes; ++k) {
    BlendRun(span, weight,
             [&](long long x) -> unsigned { return in[x * bytes + k]; },
             [&](long long x, unsigned value) { out[x * bytes + k] = static_cast<BYTE>(value); });
  }
  FillOutsideRun(span, [&](long long from, long long to) {
    std::fill(out + from * bytes, out + to * bytes, background);
  });
}

// 1 bit to 8-bit brightness: 255 for the light bit, 0 for the dark one.
void ShearBitsToBytes(const BYTE* in, BYTE* out, const RowSpan& span, bool minIsWhite,
                      unsigned weight, BYTE background) {
  const unsigned zeroBit = minIsWhite ? 255 : 0;
  BlendRun(span, weight,
           [&](long long x) -> unsigned { return BitAt(in, x) ? 255 - zeroBit : zeroBit; },
           [&](long long x, unsigned value) { out[x] = static_cast<BYTE>(value); });
  FillOutsideRun(span, [&](long long from, long long to) {
    std::fill(out + from, out + to, background);
  });
}

// 8 bits to 1 bit: a value of 128 or more is light (for a darkness source,
// below 128 is light). The destination's own palette says which bit means
// light, and everything outside the run is light.
void ShearBytesToBits(const BYTE* in, BYTE* out, const RowSpan& span, bool darknessSource,
                      bool lightBit, unsigned weight) {
  BlendRun(span, weight,
           [&](long long x) -> unsigned { return in[x]; },
           [&](long long x, unsigned value) {
             const bool light = (value >= 128) != darknessSource;
             PutBit(out, x, light ? lightBit : !lightBit);
           });
  FillOutsideRun(span, [&](long long from, long long to) {
    for (long long x = from; x < to; ++x) PutBit(out, x, lightBit);
  });
}

}  // namespace

void ShearRow(FIBITMAP* source, FIBITMAP* destination, int row, int offset,
              int weight, int background, int toBilevel) {
  const unsigned bpp = FreeImage_GetBPP(source);
  if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) return;

  const RowSpan span{static_cast<int>(FreeImage_GetWidth(source)),
                     static_cast<int>(FreeImage_GetWidth(destination)), offset};
  const BYTE* in = RowAt(FreeImage_GetBits(source), FreeImage_GetPitch(source), row);
  BYTE* out = RowAt(FreeImage_GetBits(destination), FreeImage_GetPitch(destination), row);
  const unsigned w = static_cast<unsigned>(weight) & 0xFF;
  const BYTE fill = static_cast<BYTE>(background & 0xFF);

  if (bpp == 1) {
    ShearBitsToBytes(in, out, span, FreeImage_GetColorType(source) == FIC_MINISWHITE, w, fill);
  } else if (toBilevel) {
    const bool lightBit = FreeImage_GetColorType(destination) != FIC_MINISWHITE;
    ShearBytesToBits(in, out, span, FreeImage_GetColorType(source) == FIC_MINISWHITE,
                     lightBit, w);
  } else {
    ShearBytes(in, out, span, FreeImage_GetLine(source) / FreeImage_GetWidth(source), w, fill);
  }
}

}  // namespace zem
