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
#include <cstdint>
#include <cstring>

namespace zem {
namespace {

struct RowSpan {
  int sourceWidth;
  int destinationWidth;
  int offset;
};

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

// The run of a same-depth row, byte by byte: byte j of the source (pixel
// j / bytes) goes to byte j + offset * bytes of the destination, as
//   p[j] - left(p[j]) + left(p[j - bytes]),
// the left part of the pixel before it being recomputed rather than carried,
// so that no byte depends on the one before and the loop vectorises.
void BlendBytes(const BYTE* in, BYTE* out, const RowSpan& span, unsigned bytes, unsigned weight) {
  const long long offset = span.offset;
  const long long first = std::max(0LL, -offset);
  const long long stop = std::min<long long>(span.sourceWidth, span.destinationWidth - offset);
  if (first >= stop) return;
  const long long shift = offset * static_cast<long long>(bytes);
  long long j = first * bytes;
  const long long end = stop * static_cast<long long>(bytes);
  for (; j < static_cast<long long>(bytes) && j < end; ++j) {  // pixel 0: nothing on its left
    out[j + shift] = static_cast<BYTE>(in[j] - ((in[j] * weight) >> 8));
  }
  for (; j < end; ++j) {
    const unsigned p = in[j], q = in[j - bytes];
    out[j + shift] = static_cast<BYTE>(p - ((p * weight) >> 8) + ((q * weight) >> 8));
  }
}

// 8, 24 or 32 bits to the same depth; each byte of a pixel blends on its own.
void ShearBytes(const BYTE* in, BYTE* out, const RowSpan& span, unsigned bytes,
                unsigned weight, BYTE background) {
  BlendBytes(in, out, span, bytes, weight);
  FillOutsideRun(span, [&](long long from, long long to) {
    std::fill(out + from * bytes, out + to * bytes, background);
  });
}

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
constexpr BitExpansion kExpand;

// 1 bit to 8-bit brightness: 255 for the light bit, 0 for the dark one.
// A pixel is 0 or 255, so its left part is 0 or left(255) = passed, and the
// blend of a pixel and the one on its left is (light ? 255 - passed : 0) +
// (left light ? passed : 0). Whole source bytes are done eight pixels at a
// time, the bytes never carrying into each other since the sum is at most 255.
void ShearBitsToBytes(const BYTE* in, BYTE* out, const RowSpan& span, bool minIsWhite,
                      unsigned weight, BYTE background) {
  const long long offset = span.offset;
  const long long first = std::max(0LL, -offset);
  const long long stop = std::min<long long>(span.sourceWidth, span.destinationWidth - offset);
  const unsigned passed = (255 * weight) >> 8, kept = 255 - passed;
  bool leftIsLight = first > 0 && first <= span.sourceWidth && BitAt(in, first - 1) != minIsWhite;
  auto one = [&](long long x) {
    const bool light = BitAt(in, x) != minIsWhite;
    out[x + offset] = static_cast<BYTE>((light ? kept : 0) + (leftIsLight ? passed : 0));
    leftIsLight = light;
  };
  long long x = first;
  for (; x < stop && (x & 7); ++x) one(x);
  const std::uint64_t keptBytes = kept * 0x0101010101010101ull, passedBytes = passed * 0x0101010101010101ull;
  const std::uint64_t flip = minIsWhite ? ~0ull : 0;
  for (; x + 8 <= stop; x += 8) {
    const std::uint64_t light = kExpand.bytes[in[x >> 3]] ^ flip;
    const std::uint64_t leftLight = (light << 8) | (leftIsLight ? 0xFF : 0);
    const std::uint64_t values = (light & keptBytes) + (leftLight & passedBytes);
    std::memcpy(out + x + offset, &values, 8);
    leftIsLight = (light >> 56) != 0;
  }
  for (; x < stop; ++x) one(x);
  FillOutsideRun(span, [&](long long from, long long to) {
    std::fill(out + from, out + to, background);
  });
}

// Sets bits from..to - 1 of a 1-bit row to `bit(i)` for i = 0, 1, ...;
// whole bytes are written at once, the bits around the span kept.
template <class Bit>
void WriteBits(BYTE* row, long long from, long long to, Bit bit) {
  long long x = from;
  for (; x < to && (x & 7); ++x) PutBit(row, x, bit(x - from));
  for (; x + 8 <= to; x += 8) {
    unsigned byte = 0;
    for (int k = 0; k < 8; ++k) byte = (byte << 1) | (bit(x + k - from) ? 1u : 0u);
    row[x >> 3] = static_cast<BYTE>(byte);
  }
  for (; x < to; ++x) PutBit(row, x, bit(x - from));
}

// The top bits of eight bytes, the first byte's as the top bit of the
// result: each top bit moved down to the bottom of its byte, then a multiply
// gathers bit i of byte i's place into bit 7 - i of the top byte.
unsigned TopBitsOf(const BYTE* eight) {
  std::uint64_t bytes;
  std::memcpy(&bytes, eight, 8);
  const std::uint64_t tops = (bytes >> 7) & 0x0101010101010101ull;
  return static_cast<unsigned>((tops * 0x8040201008040201ull) >> 56);
}

// Bits from..to - 1 of a 1-bit row from values[0], values[1], ...: the light
// bit for a value of 128 or more (below 128 for a darkness source), the
// dark bit otherwise. A value's top bit says which, so eight values make a
// byte at once; the bits around the span are kept.
void WriteThresholded(BYTE* row, long long from, long long to, const BYTE* values,
                      bool darknessSource, bool lightBit) {
  auto bit = [&](long long k) { return ((values[k] >= 128) != darknessSource) ? lightBit : !lightBit; };
  long long x = from;
  for (; x < to && (x & 7); ++x) PutBit(row, x, bit(x - from));
  const unsigned flip = darknessSource == lightBit ? 0xFF : 0;
  for (; x + 8 <= to; x += 8) row[x >> 3] = static_cast<BYTE>(TopBitsOf(values + (x - from)) ^ flip);
  for (; x < to; ++x) PutBit(row, x, bit(x - from));
}

// 8 bits to 1 bit: a value of 128 or more is light (for a darkness source,
// below 128 is light). The destination's own palette says which bit means
// light, and everything outside the run is light. The run is blended a chunk
// at a time into a small buffer (as in BlendBytes), then thresholded.
void ShearBytesToBits(const BYTE* in, BYTE* out, const RowSpan& span, bool darknessSource,
                      bool lightBit, unsigned weight) {
  const long long offset = span.offset;
  const long long first = std::max(0LL, -offset);
  const long long stop = std::min<long long>(span.sourceWidth, span.destinationWidth - offset);
  BYTE values[256];
  for (long long x0 = first; x0 < stop; x0 += 256) {
    const int count = static_cast<int>(std::min<long long>(256, stop - x0));
    int i = 0;
    if (x0 == 0) {  // pixel 0: nothing on its left
      values[0] = static_cast<BYTE>(in[0] - ((in[0] * weight) >> 8));
      i = 1;
    }
    for (; i < count; ++i) {
      const unsigned p = in[x0 + i], q = in[x0 + i - 1];
      values[i] = static_cast<BYTE>(p - ((p * weight) >> 8) + ((q * weight) >> 8));
    }
    WriteThresholded(out, x0 + offset, x0 + offset + count, values, darknessSource, lightBit);
  }
  FillOutsideRun(span, [&](long long from, long long to) {
    WriteBits(out, from, to, [&](long long) { return lightBit; });
  });
}

}  // namespace

void ShearRowFrom(const SourceRow& source, FIBITMAP* destination, int row, int offset, int weight,
                  int background, int toBilevel) {
  const unsigned bpp = source.bpp;
  if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) return;

  const RowSpan span{source.width, static_cast<int>(FreeImage_GetWidth(destination)), offset};
  BYTE* out = RowAt(FreeImage_GetBits(destination), FreeImage_GetPitch(destination), row);
  const unsigned w = static_cast<unsigned>(weight) & 0xFF;
  const BYTE fill = static_cast<BYTE>(background & 0xFF);

  if (bpp == 1) {
    ShearBitsToBytes(source.pixels, out, span, source.colorType == FIC_MINISWHITE, w, fill);
  } else if (toBilevel) {
    const bool lightBit = FreeImage_GetColorType(destination) != FIC_MINISWHITE;
    ShearBytesToBits(source.pixels, out, span, source.colorType == FIC_MINISWHITE, lightBit, w);
  } else {
    ShearBytes(source.pixels, out, span, bpp / 8, w, fill);
  }
}

void ShearRow(FIBITMAP* source, FIBITMAP* destination, int row, int offset,
              int weight, int background, int toBilevel) {
  const SourceRow from{RowAt(FreeImage_GetBits(source), FreeImage_GetPitch(source), row),
                       static_cast<int>(FreeImage_GetWidth(source)), FreeImage_GetBPP(source),
                       PaletteColorType(source)};
  ShearRowFrom(from, destination, row, offset, weight, background, toBilevel);
}

void ShearRowInPlace(FIBITMAP* image, int row, int sourceWidth, int offset, int weight,
                     int background, BYTE* scratch) {
  const unsigned bpp = FreeImage_GetBPP(image);
  if (bpp != 8 && bpp != 24 && bpp != 32) return;

  const int width = static_cast<int>(FreeImage_GetWidth(image));
  const unsigned bytes = FreeImage_GetLine(image) / FreeImage_GetWidth(image);
  BYTE* pixels = RowAt(FreeImage_GetBits(image), FreeImage_GetPitch(image), row);
  // The run is read from a copy, as the shear overwrites pixels it has yet
  // to read.
  std::memcpy(scratch, pixels, std::size_t(sourceWidth) * bytes);
  ShearBytes(scratch, pixels, RowSpan{sourceWidth, width, offset}, bytes,
             static_cast<unsigned>(weight) & 0xFF, static_cast<BYTE>(background & 0xFF));
}

}  // namespace zem
