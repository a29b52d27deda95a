// Row shear: moves one row sideways by offset + weight/256 pixels.
//
// Every sample p of a source pixel is split into its left part (samples.h:
// (p * weight) >> 8 for bytes), which moves on to the next pixel to the
// right, and the rest, p - left, which stays. Destination pixel x + offset
// receives
//   p(x) - left(x) + left(x - 1),
// a value that never leaves the sample's range. The same-type shear is
// written once over the sample type; 1-bit rows have paths of their own,
// to and from bytes. The background stands in for the pixel
// before the run and the one after it, so the first and the last source
// pixel are blended with the background like every other pixel with its
// neighbour, and nothing of the row is lost.
#include "rotate_internal.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace zem {
namespace {

struct RowSpan {
  int sourceWidth;
  int destinationWidth;
  int offset;
};

// FinishOutsideRun for a row.
template <class Fill, class Edge>
void FinishRow(const RowSpan& span, Fill fill, Edge edge) {
  FinishOutsideRun(span.sourceWidth, span.offset, span.destinationWidth, fill, edge);
}

void PutBit(BYTE* row, long long x, bool on) {
  const BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
  row[x >> 3] = on ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
}

// The run of a same-depth row, sample by sample: sample j of the source
// (pixel j / channels) goes to sample j + offset * channels of the
// destination, blended with the same sample of the pixel before it (the
// background's for pixel 0). The left part of the pixel before is
// recomputed rather than carried, so that no sample depends on the one
// before and the loop vectorises.
template <class Math, class Sample = typename Math::Type>
void BlendRun(const Sample* in, Sample* out, const RowSpan& span, unsigned channels,
              typename Math::Weight weight, const Sample* background) {
  const long long offset = span.offset;
  const long long first = std::max(0LL, -offset);
  const long long stop = std::min<long long>(span.sourceWidth, span.destinationWidth - offset);
  if (first >= stop) return;
  const long long shift = offset * static_cast<long long>(channels);
  long long j = first * channels;
  const long long end = stop * static_cast<long long>(channels);
  for (; j < static_cast<long long>(channels) && j < end; ++j) {  // pixel 0
    out[j + shift] = Math::Blend(in[j], background[j], weight);
  }
  for (; j < end; ++j) out[j + shift] = Math::Blend(in[j], in[j - channels], weight);
}

// A row to the same type and depth; each sample of a pixel blends on its
// own. `in` and `out` are the rows' first bytes.
template <class Math>
void ShearSamples(const BYTE* inBytes, BYTE* outBytes, const RowSpan& span, unsigned channels, int weight,
                  const Background& background) {
  using Sample = typename Math::Type;
  const Sample* in = reinterpret_cast<const Sample*>(inBytes);
  Sample* out = reinterpret_cast<Sample*>(outBytes);
  const typename Math::Weight fraction = Math::WeightOf(weight);
  Sample fill[4];
  background.PixelFor<Math>(channels, fill);
  BlendRun<Math>(in, out, span, channels, fraction, fill);
  const Sample* last = in + std::size_t(span.sourceWidth - 1) * channels;
  FinishRow(
      span,
      [&](long long from, long long to) {
        if (!background.perChannel) {
          std::fill(out + from * channels, out + to * channels, fill[0]);
        } else {
          for (long long x = from; x < to; ++x) std::copy_n(fill, channels, out + x * channels);
        }
      },
      [&](long long at) {
        for (unsigned k = 0; k < channels; ++k) out[at * channels + k] = Math::Blend(fill[k], last[k], fraction);
      });
}

void ShearSameType(const BYTE* in, BYTE* out, const RowSpan& span, const SampleLayout& layout, int weight,
                   const Background& background) {
  WithSampleMath(layout, [&](auto math) {
    ShearSamples<decltype(math)>(in, out, span, layout.channels, weight, background);
  });
}

// 1 bit to 8-bit brightness: 255 for the light bit, 0 for the dark one.
// A pixel is 0 or 255, so its left part is 0 or left(255) = passed, and its
// value is (light ? 255 - passed : 0) plus the left part of the pixel
// before it (of the background for pixel 0). Whole source bytes are done
// eight pixels at a time, the bytes never carrying into each other since
// each sum is at most 255.
void ShearBitsToBytes(const BYTE* in, BYTE* out, const RowSpan& span, bool lowIsLight,
                      unsigned weight, BYTE background) {
  const long long offset = span.offset;
  const long long first = std::max(0LL, -offset);
  const long long stop = std::min<long long>(span.sourceWidth, span.destinationWidth - offset);
  const unsigned passed = ByteMath::Left(255, weight), kept = 255 - passed;
  auto isLight = [&](long long x) { return BitAt(in, x) != lowIsLight; };
  unsigned carry = ByteMath::Left(background, weight);
  if (first > 0 && first < stop) carry = isLight(first - 1) ? passed : 0;
  auto one = [&](long long x) {
    const bool light = isLight(x);
    out[x + offset] = static_cast<BYTE>((light ? kept : 0) + carry);
    carry = light ? passed : 0;
  };
  long long x = first;
  for (; x < stop && (x & 7); ++x) one(x);
  const std::uint64_t keptBytes = kept * 0x0101010101010101ull, passedBytes = passed * 0x0101010101010101ull;
  const std::uint64_t flip = lowIsLight ? ~0ull : 0;
  for (; x + 8 <= stop; x += 8) {
    const std::uint64_t light = kExpand.bytes[in[x >> 3]] ^ flip;
    const std::uint64_t values = (light & keptBytes) + ((light << 8) & passedBytes) + carry;
    std::memcpy(out + x + offset, &values, 8);
    carry = (light >> 56) != 0 ? passed : 0;
  }
  for (; x < stop; ++x) one(x);
  FinishRow(
      span, [&](long long from, long long to) { std::fill(out + from, out + to, background); },
      [&](long long at) {
        out[at] = static_cast<BYTE>(ByteMath::Blend(background, isLight(span.sourceWidth - 1) ? 255 : 0, weight));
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
// below 128 is light), and gets bits.lightBit; everything outside the run
// and its blended edge gets bits.fillBit. The run is blended a chunk at a
// time into a small buffer (as in BlendBytes), then thresholded.
void ShearBytesToBits(const BYTE* in, BYTE* out, const RowSpan& span, bool darknessSource,
                      const Bilevel& bits, unsigned weight, BYTE background) {
  const long long offset = span.offset;
  const long long first = std::max(0LL, -offset);
  const long long stop = std::min<long long>(span.sourceWidth, span.destinationWidth - offset);
  const bool lightBit = bits.lightBit != 0;
  BYTE values[256];
  for (long long x0 = first; x0 < stop; x0 += 256) {
    const int count = static_cast<int>(std::min<long long>(256, stop - x0));
    int i = 0;
    if (x0 == 0) {  // pixel 0
      values[0] = static_cast<BYTE>(ByteMath::Blend(in[0], background, weight));
      i = 1;
    }
    for (; i < count; ++i) values[i] = static_cast<BYTE>(ByteMath::Blend(in[x0 + i], in[x0 + i - 1], weight));
    WriteThresholded(out, x0 + offset, x0 + offset + count, values, darknessSource, lightBit);
  }
  FinishRow(
      span,
      [&](long long from, long long to) { WriteBits(out, from, to, [&](long long) { return bits.fillBit != 0; }); },
      [&](long long at) {
        const BYTE edge = static_cast<BYTE>(ByteMath::Blend(background, in[span.sourceWidth - 1], weight));
        WriteThresholded(out, at, at + 1, &edge, darknessSource, lightBit);
      });
}

}  // namespace

void ShearRowFrom(const SourceRow& source, FIBITMAP* destination, int row, int offset, int weight,
                  const Background& background, const Bilevel* bilevel) {
  assert(source.bpp == 1 || CapabilityOf(destination) == Capability::kAnyAngle);
  const RowSpan span{source.width, static_cast<int>(FreeImage_GetWidth(destination)), offset};
  BYTE* out = RowAt(FreeImage_GetBits(destination), FreeImage_GetPitch(destination), row);
  const unsigned weightByte = static_cast<unsigned>(weight) & 0xFF;
  const BYTE fill = static_cast<BYTE>(background.byte);

  if (source.bpp == 1) {
    ShearBitsToBytes(source.pixels, out, span, source.lowIsLight, weightByte, fill);
  } else if (bilevel) {
    ShearBytesToBits(source.pixels, out, span, source.lowIsLight, *bilevel, weightByte, fill);
  } else {
    ShearSameType(source.pixels, out, span, source.layout, weight, background);
  }
}

void ShearRow(FIBITMAP* source, FIBITMAP* destination, int row, int offset,
              int weight, const Background& background, int toBilevel) {
  SampleLayout layout{};
  const Capability capability = CapabilityOf(source, &layout);
  assert(capability == Capability::kAnyAngle);
  (void)capability;
  const SourceRow from{RowAt(FreeImage_GetBits(source), FreeImage_GetPitch(source), row),
                       static_cast<int>(FreeImage_GetWidth(source)), FreeImage_GetBPP(source),
                       LowIsLight(source), layout};
  // The destination's palette says which bit is light.
  Bilevel bits{1, 1};
  if (toBilevel) bits.lightBit = bits.fillBit = LightBitOf(destination);
  ShearRowFrom(from, destination, row, offset, weight, background,
               toBilevel && from.bpp == 8 ? &bits : nullptr);
}

void ShearRowInPlace(FIBITMAP* image, int row, int sourceWidth, int offset, int weight,
                     const Background& background, BYTE* scratch, const BYTE* beyond) {
  SampleLayout layout{};
  const Capability capability = CapabilityOf(image, &layout);
  assert(capability == Capability::kAnyAngle && FreeImage_GetBPP(image) != 1);
  (void)capability;
  const int width = static_cast<int>(FreeImage_GetWidth(image));
  BYTE* pixels = RowAt(FreeImage_GetBits(image), FreeImage_GetPitch(image), row);
  // The run is read from a copy, as the shear overwrites pixels it has yet
  // to read.
  const int kept = std::min(sourceWidth, width);
  std::memcpy(scratch, pixels, std::size_t(kept) * layout.PixelBytes());
  if (sourceWidth > kept) {
    std::memcpy(scratch + std::size_t(kept) * layout.PixelBytes(), beyond, std::size_t(sourceWidth - kept) * layout.PixelBytes());
  }
  ShearSameType(scratch, pixels, RowSpan{sourceWidth, width, offset}, layout, weight, background);
}

}  // namespace zem
