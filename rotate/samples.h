// What the engine knows of a picture's samples: how many a pixel has, how
// wide each is, and how two of them are blended. Every rule that depends on
// the sample type lives here; the shears are written once over a SampleMath
// and instantiated for each type.
#ifndef ZEM_ROTATE_SAMPLES_H
#define ZEM_ROTATE_SAMPLES_H

#include <FreeImage.h>

#include <cstdint>
#include <limits>
#include <type_traits>

namespace zem {

// The layout of a picture's pixels. `channels` samples of `sampleBytes`
// bytes each; `alpha` is the channel that holds opacity, or -1. Bitmaps of
// 8, 24 and 32 bits count as 1, 3 and 4 byte samples (their fourth byte is
// alpha); a 1-bit picture as one sample of 1 byte, being blended as grey
// levels.
struct SampleLayout {
  FREE_IMAGE_TYPE type;
  unsigned channels;
  unsigned sampleBytes;
  int alpha;
  unsigned PixelBytes() const { return channels * sampleBytes; }
};

// What the engine can do with a picture of some type and depth.
enum class Capability {
  kNone,          // neither turned nor sheared
  kQuarterTurns,  // exact quarter and half turns only
  kAnyAngle,      // turned and sheared
};

// The capability of pictures like `image`, and their layout when it is not
// kNone. This is the one table of the types and depths the engine handles.
Capability CapabilityOf(FIBITMAP* image, SampleLayout* layout = nullptr);

// Blending. A sample p moved by weight/256 of a pixel keeps p - left(p) and
// passes left(p) on to the next pixel; each pixel of a shear is
//   Blend(p, before) = p - left(p) + left(before),
// `before` being the sample of the pixel on its left (or below it).
//
// Integer samples: left(p) = floor(p x weight / 256), computed exactly, so
// that the value never leaves the type's range. For bytes that is
// (p x weight) >> 8. Wider samples are split as p = 256 q + r, with
// q = floor(p / 256) (an arithmetic shift, which floors negative samples
// too) and r = p mod 256 in 0..255, so that
//   floor(p x weight / 256) = q x weight + (r x weight) >> 8
// exactly, with every product within the sample's own width (|q x weight| <
// 2^31 for 32 bits). This is the exact 64-bit result without 64-bit
// products, which vector units make slowly.
static_assert((-1 >> 1) == -1, "signed right shifts must be arithmetic (floor)");

template <class Sample>
struct SampleMath {
  static_assert(std::is_integral<Sample>::value, "integer samples");
  using Type = Sample;
  // Arithmetic in int or unsigned, as wide as the sample or wider.
  using Weight = typename std::conditional<std::is_signed<Sample>::value, int, unsigned>::type;  // 0..255
  using StoredWeight = typename std::make_unsigned<Sample>::type;  // a weight kept per sample

  static Weight WeightOf(int weight) { return static_cast<Weight>(weight & 0xFF); }
  static Weight Left(Sample p, Weight weight) {
    if (sizeof(Sample) == 1) return (static_cast<Weight>(p) * weight) >> 8;
    const Weight whole = static_cast<Weight>(p >> 8);
    const unsigned rest = static_cast<unsigned>(static_cast<StoredWeight>(p) & 0xFFu);
    return whole * weight + static_cast<Weight>((rest * static_cast<unsigned>(weight)) >> 8);
  }
  static Sample Blend(Sample p, Sample before, Weight weight) {
    return static_cast<Sample>(static_cast<Weight>(p) - Left(p, weight) + Left(before, weight));
  }
  // White: the largest value.
  static Sample White() { return std::numeric_limits<Sample>::max(); }
};

// Floating-point samples, in their own precision: w = weight / 256 (exact),
// left(p) = p x w, value = (p - left(p)) + left(before). The engine is built
// without contraction into fused multiply-adds (-ffp-contract=off), so that
// every compiler and machine gives the same bits. Infinities and NaN spread
// to their neighbours as the arithmetic gives.
template <class Real>
struct RealMath {
  using Type = Real;
  using Weight = Real;
  using StoredWeight = Real;

  static Weight WeightOf(int weight) { return static_cast<Real>(weight & 0xFF) / static_cast<Real>(256); }
  static Real Left(Real p, Weight weight) { return p * weight; }
  static Real Blend(Real p, Real before, Weight weight) { return (p - p * weight) + before * weight; }
  static Real White() { return 1; }
};

template <>
struct SampleMath<float> : RealMath<float> {};
template <>
struct SampleMath<double> : RealMath<double> {};

// Calls `job(SampleMath<S>())` for the sample type S of `layout`: BYTE for
// bitmaps, the type's own sample for the others.
template <class Job>
void WithSampleMath(const SampleLayout& layout, Job job) {
  switch (layout.type) {
    case FIT_UINT16:
    case FIT_RGB16:
    case FIT_RGBA16: return job(SampleMath<std::uint16_t>());
    case FIT_INT16: return job(SampleMath<std::int16_t>());
    case FIT_UINT32: return job(SampleMath<std::uint32_t>());
    case FIT_INT32: return job(SampleMath<std::int32_t>());
    case FIT_FLOAT:
    case FIT_RGBF:
    case FIT_RGBAF: return job(SampleMath<float>());
    case FIT_DOUBLE: return job(SampleMath<double>());
    default: return job(SampleMath<BYTE>());
  }
}

// The background of one rotation: the value of every sample of a
// background pixel. Bytes take `byte` (255, a palette index, or 0 for a
// picture with transparency); other samples their type's white, or 0 for a
// transparent background. A background of a given colour has a value of
// its own for each channel, in the sample's units (0..255 for bytes, the
// type's range for other samples), `perChannel` then being set.
struct Background {
  int byte;
  bool clear;
  bool perChannel;
  double channel[4];

  Background() : Background(255) {}
  // A byte background (the low 8 bits of `value`); white for other samples.
  Background(int value)
      : byte(value & 0xFF), clear(false), perChannel(false), channel{} {}  // NOLINT: bytes convert implicitly
  static Background Transparent() {
    Background background(0);
    background.clear = true;
    return background;
  }
  // Channel k takes values[k]; `values` holds one per channel. The byte,
  // which only the 1-bit directions read, is that of the first channel
  // where it is one.
  static Background OfChannels(const double* values, unsigned channels) {
    Background background(values[0] >= 0 && values[0] <= 255 ? static_cast<int>(values[0]) : 0);
    background.perChannel = true;
    for (unsigned k = 0; k < channels && k < 4; ++k) background.channel[k] = values[k];
    return background;
  }

  // The value of channel k of a background pixel.
  template <class Math>
  typename Math::Type SampleFor(unsigned k = 0) const {
    using Sample = typename Math::Type;
    if (perChannel) return static_cast<Sample>(channel[k]);
    if (std::is_same<Sample, BYTE>::value) return static_cast<Sample>(byte);
    return clear ? static_cast<Sample>(0) : Math::White();
  }

  // The values of a background pixel of `channels` samples (at most 4),
  // into `pixel`.
  template <class Math>
  void PixelFor(unsigned channels, typename Math::Type* pixel) const {
    for (unsigned k = 0; k < channels && k < 4; ++k) pixel[k] = SampleFor<Math>(k);
  }
};

}  // namespace zem

#endif
