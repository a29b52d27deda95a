// Row shears of the last pass: moves one row sideways by offset +
// weight/256 pixels.
//
// Every sample p of a source pixel is split into its left part (samples.h:
// (p * weight) >> 8 for bytes), which moves on to the next pixel to the
// right, and the rest, p - left, which stays. Destination pixel x + offset
// receives
//   p(x) - left(x) + left(x - 1),
// a value that never leaves the sample's range. The shear is written once
// over the sample type; a 1-bit result has a path of its own, from grey
// levels. The background stands in for the pixel before the run and the
// one after it, so the first and the last source pixel are blended with
// the background like every other pixel with its neighbour, and nothing of
// the row is lost.
#include "shear_row.h"

#include "bits.h"
#include "image_rows.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace zem {
namespace {

// Bytes, blended as every other integer sample (samples.h).
using ByteMath = SampleMath<BYTE>;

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

// The run of a same-depth row, sample by sample: sample j of the source
// (pixel j / channels) goes to sample j + offset * channels of the
// destination, blended with the same sample of the pixel before it (the
// background's for pixel 0). The left part of the pixel before is
// recomputed rather than carried, so that no sample depends on the one
// before and the loop vectorises.
template <class Math, class Sample = typename Math::Type>
void BlendRun(const Sample* in, Sample* out, const RowSpan& span, unsigned channels, typename Math::Weight weight,
              const Sample* background) {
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
  WithSampleMath(layout,
                 [&](auto math) { ShearSamples<decltype(math)>(in, out, span, layout.channels, weight, background); });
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

// Bits from..to - 1 of a 1-bit row from values[0], values[1], ...: the light
// bit for a value of 128 or more, the dark bit otherwise. A value's top bit
// says which, so eight values make a byte at once; the bits around the span
// are kept.
void WriteThresholded(BYTE* row, long long from, long long to, const BYTE* values, bool lightBit) {
  auto bit = [&](long long k) { return values[k] >= 128 ? lightBit : !lightBit; };
  long long x = from;
  for (; x < to && (x & 7); ++x) PutBit(row, x, bit(x - from));
  const unsigned flip = lightBit ? 0 : 0xFF;
  for (; x + 8 <= to; x += 8) row[x >> 3] = static_cast<BYTE>(PackTopBits(values + (x - from)) ^ flip);
  for (; x < to; ++x) PutBit(row, x, bit(x - from));
}

// Grey levels to 1 bit: a level of 128 or more is light and gets
// oneBit.lightBit; everything outside the run and its blended edge gets
// oneBit.fillBit. The run is blended a chunk at a time into a small
// buffer, then thresholded.
void ShearLevelsToBits(const BYTE* in, BYTE* out, const RowSpan& span, const OneBitFill& oneBit, unsigned weight,
                       BYTE background) {
  const long long offset = span.offset;
  const long long first = std::max(0LL, -offset);
  const long long stop = std::min<long long>(span.sourceWidth, span.destinationWidth - offset);
  const bool lightBit = oneBit.lightBit != 0;
  BYTE values[256];
  for (long long x0 = first; x0 < stop; x0 += 256) {
    const int count = static_cast<int>(std::min<long long>(256, stop - x0));
    int i = 0;
    if (x0 == 0) {  // pixel 0
      values[0] = static_cast<BYTE>(ByteMath::Blend(in[0], background, weight));
      i = 1;
    }
    for (; i < count; ++i) values[i] = static_cast<BYTE>(ByteMath::Blend(in[x0 + i], in[x0 + i - 1], weight));
    WriteThresholded(out, x0 + offset, x0 + offset + count, values, lightBit);
  }
  FinishRow(
      span,
      [&](long long from, long long to) { WriteBits(out, from, to, [&](long long) { return oneBit.fillBit != 0; }); },
      [&](long long at) {
        const BYTE edge = static_cast<BYTE>(ByteMath::Blend(background, in[span.sourceWidth - 1], weight));
        WriteThresholded(out, at, at + 1, &edge, lightBit);
      });
}

}  // namespace

void ShearRowToBits(const BYTE* levels, int width, FIBITMAP* destination, int row, int offset, int weight,
                    BYTE background, const OneBitFill& oneBit) {
  assert(FreeImage_GetBPP(destination) == 1);
  const RowSpan span{width, static_cast<int>(FreeImage_GetWidth(destination)), offset};
  BYTE* out = RowAt(FreeImage_GetBits(destination), FreeImage_GetPitch(destination), row);
  ShearLevelsToBits(levels, out, span, oneBit, static_cast<unsigned>(weight) & 0xFF, background);
}

void ShearRowInPlace(FIBITMAP* image, int row, int sourceWidth, int offset, int weight, const Background& background,
                     BYTE* scratch, const BYTE* beyond) {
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
    std::memcpy(scratch + std::size_t(kept) * layout.PixelBytes(), beyond,
                std::size_t(sourceWidth - kept) * layout.PixelBytes());
  }
  ShearSameType(scratch, pixels, RowSpan{sourceWidth, width, offset}, layout, weight, background);
}

}  // namespace zem
