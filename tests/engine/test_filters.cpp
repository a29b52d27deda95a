// The filtered shears: against a plain model of the same kernels (the
// engine's, and filters of other reaches made here), on a band-limited
// picture, at the type's limits, and on every thread count.
#include "background.h"
#include "band_limited.h"
#include "decide.h"
#include "exact_turns.h"
#include "filter_table.h"
#include "filtered_shears.h"
#include "kernels.h"
#include "samples.h"
#include "shear_geometry.h"
#include "support/fixtures.h"
#include "transparency.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace {

using fixtures::Image;

const ZEM_Filter kFilters[] = {ZEM_FILTER_CUBIC, ZEM_FILTER_LANCZOS3, ZEM_FILTER_BEST};
// Every filter the shears take besides the classic blending.
const ZEM_Filter kTurning[] = {ZEM_FILTER_CUBIC, ZEM_FILTER_LANCZOS3, ZEM_FILTER_BEST, ZEM_FILTER_SINC};
const double kPi = 3.14159265358979323846;

double Sinc(double x) { return x == 0 ? 1 : std::sin(kPi * x) / (kPi * x); }

// Filters the engine does not have, of reaches its own do not take (2, 8
// and 24 taps), added as a new filter would be: a row and its kernel.
// Outside the table, they are given to the shears directly; their value
// is never asked.
double Tent(double x) { return std::fabs(x) < 1 ? 1 - std::fabs(x) : 0; }
double Lanczos4(double x) { return std::fabs(x) < 4 ? Sinc(x) * Sinc(x / 4) : 0; }
double Lanczos12(double x) { return std::fabs(x) < 12 ? Sinc(x) * Sinc(x / 12) : 0; }
const zem::FilterRow kTestFilters[] = {{ZEM_FILTER_CLASSIC, "tent", 1, Tent, false},
                                       {ZEM_FILTER_CLASSIC, "lanczos4", 4, Lanczos4, false},
                                       {ZEM_FILTER_CLASSIC, "lanczos12", 12, Lanczos12, false}};

// Every filter with a kernel: the engine's own (`own`) and the ones above.
struct Tested {
  const zem::FilterRow* filter;
  bool own;
};
std::vector<Tested> KernelFilters() {
  std::vector<Tested> tested;
  for (const zem::FilterRow& row : zem::kFilterTable) {
    if (row.kernel) tested.push_back({&row, true});
  }
  for (const zem::FilterRow& row : kTestFilters) tested.push_back({&row, false});
  return tested;
}

Image Turned(FIBITMAP* source, double angle, ZEM_Filter filter, int threads = 1) {
  ZEM_RotateOptions options{};
  options.filter = filter;
  options.threads = threads;
  return Image(ZEM_RotateWith(source, angle, &options));
}

// The kernels as their textbook formulas.
double TextbookKernel(ZEM_Filter filter, double x) {
  const double d = std::fabs(x);
  switch (filter) {
    case ZEM_FILTER_CUBIC:
      return d < 1 ? 1.5 * d * d * d - 2.5 * d * d + 1 : d < 2 ? -0.5 * d * d * d + 2.5 * d * d - 4 * d + 2 : 0;
    case ZEM_FILTER_LANCZOS3: return d < 3 ? Sinc(x) * Sinc(x / 3) : 0;
    default: return d < 8 ? Sinc(x) * Sinc(x / 8) : 0;
  }
}

// The table: its rows in the order of their values, each name found again
// by the public calls, and every kernel 0 from its radius on (the taps
// stop there) but not just inside it.
TEST(Filters, TheTableNamesEveryFilterOnce) {
  ASSERT_EQ(ZEM_FilterCount(), zem::kFilterCount);
  for (int k = 0; k < zem::kFilterCount; ++k) {
    const zem::FilterRow& row = zem::kFilterTable[k];
    EXPECT_EQ(int(row.id), k);
    ASSERT_STREQ(ZEM_FilterName(row.id), row.name);
    ZEM_Filter found = ZEM_Filter(-1);
    EXPECT_EQ(ZEM_FilterFromName(row.name, &found), 1);
    EXPECT_EQ(found, row.id) << row.name;
    EXPECT_EQ(row.kernel == nullptr && !row.bandLimited, row.radius == 0) << row.name;
    EXPECT_FALSE(row.kernel && row.bandLimited) << row.name;
    if (row.kernel) {
      EXPECT_NE(row.kernel(row.radius - 0.5), 0.0) << row.name;
      EXPECT_EQ(row.kernel(row.radius), 0.0) << row.name;
      EXPECT_EQ(row.kernel(-row.radius), 0.0) << row.name;
    }
  }
  EXPECT_EQ(ZEM_FilterName(ZEM_Filter(zem::kFilterCount)), nullptr);
  EXPECT_EQ(ZEM_FilterName(ZEM_Filter(-1)), nullptr);
  ZEM_Filter untouched = ZEM_FILTER_BEST;
  for (const char* name : {"", "Best", "best ", "bes", "lanczos"}) {
    EXPECT_EQ(ZEM_FilterFromName(name, &untouched), 0) << name;
  }
  EXPECT_EQ(ZEM_FilterFromName(nullptr, &untouched), 0);
  EXPECT_EQ(ZEM_FilterFromName("best", nullptr), 0);
  EXPECT_EQ(untouched, ZEM_FILTER_BEST);
}

TEST(Filters, WeightsAreTheKernelsNormalised) {
  for (ZEM_Filter filter : kFilters) {
    const zem::FilterRow& row = *zem::FilterRowOf(filter);
    const int radius = row.radius;
    for (double fraction : {0.0, 0.125, 0.5, 0.7, 0.999}) {
      std::vector<float> weights(2 * radius);
      zem::ShiftWeights(row, fraction, weights.data());
      double sum = 0, total = 0;
      for (int i = 0; i < 2 * radius; ++i) total += TextbookKernel(filter, fraction - (1 - radius + i));
      for (int i = 0; i < 2 * radius; ++i) {
        EXPECT_NEAR(weights[i], TextbookKernel(filter, fraction - (1 - radius + i)) / total, 1e-6)
            << filter << " at " << fraction << ", tap " << i;
        sum += weights[i];
      }
      EXPECT_NEAR(sum, 1.0, 1e-6);
    }
  }
}

// A pure shift of a band-limited signal: the weights of a fraction f,
// applied to samples of a sinusoid, give the sinusoid at f, within each
// kernel's stated error (of a unit amplitude), for frequencies up to 0.2
// cycles a pixel.
TEST(Filters, WeightsShiftABandLimitedSignal) {
  const struct {
    ZEM_Filter filter;
    double error;
  } kErrors[] = {{ZEM_FILTER_CUBIC, 6e-2}, {ZEM_FILTER_LANCZOS3, 3e-2}, {ZEM_FILTER_BEST, 3e-3}};
  for (const auto& expected : kErrors) {
    const zem::FilterRow& row = *zem::FilterRowOf(expected.filter);
    const int radius = row.radius;
    double worst = 0;
    for (double cycles : {0.05, 0.1, 0.2}) {
      for (double fraction : {0.1, 0.25, 0.5, 0.8}) {
        for (double phase : {0.0, 0.7, 1.9}) {
          std::vector<float> weights(2 * radius);
          zem::ShiftWeights(row, fraction, weights.data());
          auto signal = [&](double x) { return std::sin(2 * kPi * cycles * x + phase); };
          double shifted = 0;
          for (int i = 0; i < 2 * radius; ++i) shifted += weights[i] * signal(1 - radius + i);
          worst = std::max(worst, std::fabs(shifted - signal(fraction)));
        }
      }
    }
    EXPECT_LT(worst, expected.error) << "filter " << expected.filter;
  }
}

// A plain model of the three passes: one output sample at a time, every
// tap's source tested against the line's bounds, sums added in the order
// of the weights in float (double for 32-bit integers and doubles). The
// intermediates keep the sums as they are, or for 8-bit pictures in 64ths
// (the nearest, from x 64 + 32768.5 in float, within -512 .. 512); the
// last pass rounds half up and clamps integers.
template <class Sample>
using ModelSum =
    typename std::conditional<(sizeof(Sample) >= 4 && !std::is_same<Sample, float>::value), double, float>::type;

template <class Sample>
Sample ModelStore(ModelSum<Sample> value) {
  if (std::is_floating_point<Sample>::value) return Sample(value);
  const double low = double(std::numeric_limits<Sample>::lowest()), high = double(std::numeric_limits<Sample>::max());
  const double rounded = std::floor(double(value + ModelSum<Sample>(0.5)));
  if (!(double(value) > low)) return std::numeric_limits<Sample>::lowest();
  if (double(value) >= high) return std::numeric_limits<Sample>::max();
  return Sample(rounded);
}

template <class Sample>
ModelSum<Sample> ModelKeep(ModelSum<Sample> sum) {
  using Sum = ModelSum<Sample>;
  if (!std::is_same<Sample, BYTE>::value) return sum;
  const Sum shifted = sum * Sum(64) + Sum(32768.5);
  const double kept = std::floor(std::min(65535.0, std::max(0.0, double(shifted))));
  return Sum(kept - 32768) / Sum(64);
}

template <class Sample>
Sample* SampleAt(FIBITMAP* image, long long x, long long y, unsigned channels, unsigned c) {
  return reinterpret_cast<Sample*>(FreeImage_GetScanLine(image, int(y))) + x * channels + c;
}

// An intermediate of the model: what each sample keeps.
template <class Sum>
struct Grid {
  long long width, height;
  unsigned channels;
  std::vector<Sum> values;
  Grid(long long w, long long h, unsigned c) : width(w), height(h), channels(c), values(std::size_t(w * h * c)) {}
  Sum& At(long long x, long long y, unsigned c) { return values[std::size_t((y * width + x) * channels + c)]; }
};

// Moves every line k (of `lines`) by start(k): output j of a line takes
// read(k, at, c) at the taps' places `at` inside [0, inLength), the
// background outside; write(k, j, c, sum, reached) stores it.
template <class Sum, class Start, class Read, class Write>
void ModelPass(long long lines, long long inLength, long long outLength, const zem::FilterRow& filter,
               unsigned channels, const std::vector<Sum>& background, Start start, Read read, Write write) {
  const int radius = filter.radius;
  for (long long k = 0; k < lines; ++k) {
    const double position = start(k);
    const double whole = std::floor(position);
    std::vector<float> weights(2 * radius);
    zem::ShiftWeights(filter, position - whole, weights.data());
    for (long long j = 0; j < outLength; ++j) {
      for (unsigned c = 0; c < channels; ++c) {
        const long long first = (long long)whole + 1 - radius + j;
        bool reached = false;
        Sum sum = 0;
        for (int i = 0; i < 2 * radius; ++i) {
          const long long at = first + i;
          const bool inside = at >= 0 && at < inLength;
          reached = reached || inside;
          sum += Sum(weights[i]) * (inside ? read(k, at, c) : background[c]);
        }
        write(k, j, c, sum, reached);
      }
    }
  }
}

long long EvenGrowth(long long size, long long from) { return (size - from) % 2 == 0 ? size : size + 1; }

template <class Sample>
Image ModelTurn(FIBITMAP* image, double angle, const zem::FilterRow& filter) {
  using Sum = ModelSum<Sample>;
  const zem::Decision decision = zem::Decide(image, angle, nullptr, ZEM_FILTER_BEST);
  Image turned(decision.turns ? zem::TurnExactly(image, decision.turns) : FreeImage_Clone(image));
  zem::SampleLayout layout;
  zem::CapabilityOf(image, &layout);
  const unsigned channels = layout.channels;
  const zem::Backdrop backdrop = zem::BackdropOf(image, layout, nullptr);
  std::vector<Sample> background(channels);
  std::vector<Sum> outside(channels);
  for (unsigned c = 0; c < channels; ++c) {
    background[c] = backdrop.background.SampleFor<zem::SampleMath<Sample>>(c);
    outside[c] = Sum(background[c]);
  }
  const zem::ShearGeometry g = zem::GeometryOf(image, decision.residual, decision.turns);
  const long long w = g.width, h = g.height;
  const long long w1 = EvenGrowth(g.FirstWidth(), w), h2 = EvenGrowth(g.SecondHeight(), h);
  const long long wr = EvenGrowth(g.ResultWidth(), w);
  if (backdrop.premultiplied) {
    for (long long y = 0; y < h; ++y) {
      BYTE* row = FreeImage_GetScanLine(turned.get(), int(y));
      zem::PremultiplyRow(layout, row, row, w);
    }
  }
  auto keep = [&](Grid<Sum>& grid, bool columns) {
    return [&grid, &outside, columns](long long k, long long j, unsigned c, Sum sum, bool reached) {
      (columns ? grid.At(k, j, c) : grid.At(j, k, c)) = reached ? ModelKeep<Sample>(sum) : outside[c];
    };
  };
  Grid<Sum> first(w1, h, channels);
  ModelPass<Sum>(
      h, w, w1, filter, channels, outside,
      [&](long long r) { return (w - 1) / 2.0 - (w1 - 1) / 2.0 - g.tangent * (double(r) - (h - 1) / 2.0); },
      [&](long long r, long long at, unsigned c) { return Sum(*SampleAt<Sample>(turned.get(), at, r, channels, c)); },
      keep(first, false));
  Grid<Sum> second(w1, h2, channels);
  ModelPass<Sum>(
      w1, h, h2, filter, channels, outside,
      [&](long long c) { return (h - 1) / 2.0 - (h2 - 1) / 2.0 + g.sine * (double(c) - (w1 - 1) / 2.0); },
      [&](long long col, long long at, unsigned c) { return first.At(col, at, c); }, keep(second, true));
  Image result(FreeImage_AllocateT(FreeImage_GetImageType(image), int(wr), int(h2), int(FreeImage_GetBPP(image))));
  ModelPass<Sum>(
      h2, w1, wr, filter, channels, outside,
      [&](long long r) { return (w1 - 1) / 2.0 - (wr - 1) / 2.0 - g.tangent * (double(r) - (h2 - 1) / 2.0); },
      [&](long long r, long long at, unsigned c) { return second.At(at, r, c); },
      [&](long long r, long long j, unsigned c, Sum sum, bool reached) {
        *SampleAt<Sample>(result.get(), j, r, channels, c) = reached ? ModelStore<Sample>(sum) : background[c];
      });
  if (backdrop.premultiplied) {
    for (long long y = 0; y < h2; ++y) zem::UnpremultiplyRow(layout, FreeImage_GetScanLine(result.get(), int(y)), wr);
  }
  return result;
}

struct Case {
  const char* name;
  int width, height;
  unsigned bpp;
  FREE_IMAGE_TYPE type;
};

// Small pictures of every kind the kernels take, random to the last bit
// (32-bit pictures get alpha that varies, so they are alpha-weighted).
const Case kCases[] = {
    {"8-bit grey", 31, 17, 8, FIT_BITMAP}, {"24-bit", 23, 19, 24, FIT_BITMAP}, {"32-bit", 21, 13, 32, FIT_BITMAP},
    {"UINT16", 19, 15, 16, FIT_UINT16},    {"INT16", 17, 11, 16, FIT_INT16},   {"INT32", 15, 13, 32, FIT_INT32},
    {"RGB16", 13, 17, 48, FIT_RGB16},      {"FLOAT", 18, 12, 32, FIT_FLOAT},   {"DOUBLE", 12, 16, 64, FIT_DOUBLE},
};

template <class Job>
void WithSample(FREE_IMAGE_TYPE type, Job job) {
  switch (type) {
    case FIT_UINT16:
    case FIT_RGB16: return job(std::uint16_t());
    case FIT_INT16: return job(std::int16_t());
    case FIT_INT32: return job(std::int32_t());
    case FIT_FLOAT: return job(float());
    case FIT_DOUBLE: return job(double());
    default: return job(BYTE());
  }
}

// A turn by the filtered shears with any filter row, the table's or not.
Image TurnedBy(FIBITMAP* source, double angle, const zem::FilterRow& filter, int threads = 1) {
  const zem::Decision decision = zem::Decide(source, angle, nullptr, ZEM_FILTER_BEST);
  return Image(zem::RotateFiltered(source, decision.residual, decision.turns, filter, nullptr, threads));
}

// Floating-point random bits include NaN and huge values; the model and
// the engine must still agree sample for sample. The engine's own filters
// are turned through the public call, the others through the shears.
TEST(Filters, EveryKernelGivesThePlainModelsBytes) {
  std::uint32_t seed = 40;
  for (const Case& c : kCases) {
    Image source = fixtures::RandomImage(c.width, c.height, c.bpp, seed++, c.type);
    for (const Tested& tested : KernelFilters()) {
      const zem::FilterRow* filter = tested.filter;
      for (double angle : {30.0, -7.5, 100.0, 44.9, -135.0}) {
        ASSERT_TRUE(zem::Decide(source.get(), angle, nullptr, ZEM_FILTER_BEST).kernel) << c.name;
        Image engine = tested.own ? Turned(source.get(), angle, filter->id) : TurnedBy(source.get(), angle, *filter);
        ASSERT_TRUE(engine) << c.name;
        WithSample(c.type, [&](auto sample) {
          Image model = ModelTurn<decltype(sample)>(source.get(), angle, *filter);
          ASSERT_EQ(FreeImage_GetWidth(engine.get()), FreeImage_GetWidth(model.get())) << c.name << " " << angle;
          ASSERT_EQ(FreeImage_GetHeight(engine.get()), FreeImage_GetHeight(model.get())) << c.name << " " << angle;
          EXPECT_TRUE(fixtures::SameSamples(engine.get(), model.get()))
              << c.name << " at " << angle << " degrees, filter " << filter->name;
        });
      }
    }
  }
}

// A float picture of a smooth pattern, well inside the band the kernels
// pass, turned by 30 degrees: inside the picture (away from its edges,
// where the background begins) every sample is the pattern turned about
// the exact centre, within each kernel's stated error.
TEST(Filters, ABandLimitedPictureTurnsAboutItsCentre) {
  const int size = 96;
  auto pattern = [](double x, double y) {
    return 0.5 + 0.2 * std::sin(0.35 * x + 0.1 * y) + 0.2 * std::cos(0.25 * y - 0.15 * x);
  };
  Image source(FreeImage_AllocateT(FIT_FLOAT, size, size));
  const double centre = (size - 1) / 2.0;
  for (int y = 0; y < size; ++y) {
    float* row = reinterpret_cast<float*>(FreeImage_GetScanLine(source.get(), y));
    for (int x = 0; x < size; ++x) row[x] = float(pattern(x - centre, y - centre));
  }
  // The sinc filter's edges ring further in: it is looked at further from
  // them.
  const struct {
    ZEM_Filter filter;
    double error, margin;
  } kErrors[] = {{ZEM_FILTER_CUBIC, 2e-2, 20},
                 {ZEM_FILTER_LANCZOS3, 5e-3, 20},
                 {ZEM_FILTER_BEST, 1e-3, 20},
                 {ZEM_FILTER_SINC, 3e-4, 36}};
  for (const auto& expected : kErrors) {
    const double angle = 30;  // counter-clockwise as displayed: stored rows go up, so y up
    Image turned = Turned(source.get(), angle, expected.filter);
    const int width = int(FreeImage_GetWidth(turned.get())), height = int(FreeImage_GetHeight(turned.get()));
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    const double radians = angle * kPi / 180, cosine = std::cos(radians), sine = std::sin(radians);
    double worst = 0;
    for (int y = 0; y < height; ++y) {
      const float* row = reinterpret_cast<const float*>(FreeImage_GetScanLine(turned.get(), y));
      for (int x = 0; x < width; ++x) {
        // Where this pixel was before the turn, about the centres.
        const double dx = x - cx, dy = y - cy;
        const double sx = cosine * dx + sine * dy, sy = -sine * dx + cosine * dy;
        if (std::fabs(sx) > centre - expected.margin || std::fabs(sy) > centre - expected.margin) continue;
        worst = std::max(worst, std::fabs(double(row[x]) - pattern(sx, sy)));
      }
    }
    EXPECT_LT(worst, expected.error) << "filter " << expected.filter;
  }
}

// A white square on black rings past the range on either side of its
// edges; the samples stop at 0 and at the type's largest value instead of
// wrapping round.
TEST(Filters, RingingIsClampedToTheRange) {
  for (ZEM_Filter filter : kTurning) {
    for (unsigned bpp : {8u, 16u}) {
      const FREE_IMAGE_TYPE type = bpp == 8 ? FIT_BITMAP : FIT_UINT16;
      const double white = bpp == 8 ? 255 : 65535;
      Image source(FreeImage_AllocateT(type, 40, 40, int(bpp)));
      if (bpp == 8) fixtures::SetGreyPalette(source.get(), false);
      for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
          const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
          if (bpp == 8) FreeImage_GetScanLine(source.get(), y)[x] = inside ? 255 : 0;
          else reinterpret_cast<std::uint16_t*>(FreeImage_GetScanLine(source.get(), y))[x] = inside ? 65535 : 0;
        }
      }
      Image turned = Turned(source.get(), 20, filter);
      const int width = int(FreeImage_GetWidth(turned.get())), height = int(FreeImage_GetHeight(turned.get()));
      // The square's middle stays white, and its edges' overshoot stops
      // at the largest value: an overshoot that wrapped round would not.
      auto at = [&](int x, int y) {
        return bpp == 8 ? double(FreeImage_GetScanLine(turned.get(), y)[x])
                        : double(reinterpret_cast<std::uint16_t*>(FreeImage_GetScanLine(turned.get(), y))[x]);
      };
      for (int y = height / 2 - 5; y <= height / 2 + 5; ++y) {
        for (int x = width / 2 - 5; x <= width / 2 + 5; ++x) EXPECT_GE(at(x, y), white * 0.9) << filter;
      }
      int clampedHigh = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) clampedHigh += at(x, y) == white;
      }
      EXPECT_GT(clampedHigh, 0) << "the plateau's overshoot stops at the largest value";
    }
  }
}

// An opaque red square in a transparent picture keeps its colour up to its
// edges: the kernels blend alpha-weighted.
TEST(Filters, TransparencyIsBlendedAlphaWeighted) {
  Image source(FreeImage_Allocate(30, 30, 32));
  for (int y = 0; y < 30; ++y) {
    BYTE* row = FreeImage_GetScanLine(source.get(), y);
    for (int x = 0; x < 30; ++x) {
      const bool inside = x >= 8 && x < 22 && y >= 8 && y < 22;
      BYTE* pixel = row + 4 * x;
      pixel[FI_RGBA_RED] = inside ? 255 : 0;
      pixel[FI_RGBA_GREEN] = pixel[FI_RGBA_BLUE] = 0;
      pixel[FI_RGBA_ALPHA] = inside ? 255 : 0;
    }
  }
  // A half-transparent red pixel too: alpha varies, and every colour is red.
  BYTE* corner = FreeImage_GetScanLine(source.get(), 0);
  corner[FI_RGBA_RED] = 255;
  corner[FI_RGBA_ALPHA] = 100;
  for (ZEM_Filter filter : kTurning) {
    Image turned = Turned(source.get(), 33, filter);
    for (unsigned y = 0; y < FreeImage_GetHeight(turned.get()); ++y) {
      const BYTE* row = FreeImage_GetScanLine(turned.get(), int(y));
      for (unsigned x = 0; x < FreeImage_GetWidth(turned.get()); ++x) {
        const BYTE* pixel = row + 4 * x;
        if (pixel[FI_RGBA_ALPHA] < 16) continue;  // rounding rules faint pixels' colour
        EXPECT_GE(pixel[FI_RGBA_RED], 200) << "filter " << filter << " at " << x << ", " << y;
        EXPECT_LE(pixel[FI_RGBA_GREEN], 40) << "filter " << filter << " at " << x << ", " << y;
      }
    }
  }
}

TEST(Filters, EveryThreadCountGivesTheSameBytes) {
  for (unsigned bpp : {8u, 24u, 32u}) {
    Image source = fixtures::RandomImage(300, 170, bpp, 77 + bpp);
    for (const Tested& tested : KernelFilters()) {
      const zem::FilterRow* filter = tested.filter;
      Image alone = TurnedBy(source.get(), 27, *filter, 1);
      for (int threads : {2, 5}) {
        Image split = TurnedBy(source.get(), 27, *filter, threads);
        EXPECT_TRUE(fixtures::SameSamples(alone.get(), split.get())) << bpp << " bits, filter " << filter->name;
      }
    }
    Image alone = Turned(source.get(), 27, ZEM_FILTER_SINC, 1);
    for (int threads : {2, 5}) {
      Image split = Turned(source.get(), 27, ZEM_FILTER_SINC, threads);
      EXPECT_TRUE(fixtures::SameSamples(alone.get(), split.get())) << bpp << " bits, sinc";
    }
  }
}

// The band-limited shifts of a flat picture keep it flat in the middle:
// only the picture's edges, where it meets the background, ring into it,
// under 2 parts in 10^4 of the step at 80 pixels from them.
TEST(Filters, SincKeepsAFlatPictureFlat) {
  const struct {
    FREE_IMAGE_TYPE type;
    unsigned bpp;
    double value, tolerance;
  } kPictures[] = {
      {FIT_BITMAP, 8, 173, 0}, {FIT_UINT16, 16, 40000, 3}, {FIT_FLOAT, 32, 0.375, 6e-5}, {FIT_DOUBLE, 64, 0.8, 2e-5}};
  const int size = 180;
  for (const auto& picture : kPictures) {
    Image source(FreeImage_AllocateT(picture.type, size, size, int(picture.bpp)));
    if (picture.type == FIT_BITMAP) fixtures::SetGreyPalette(source.get(), false);
    for (int y = 0; y < size; ++y) {
      BYTE* row = FreeImage_GetScanLine(source.get(), y);
      for (int x = 0; x < size; ++x) {
        switch (picture.type) {
          case FIT_BITMAP: row[x] = BYTE(picture.value); break;
          case FIT_UINT16: reinterpret_cast<std::uint16_t*>(row)[x] = std::uint16_t(picture.value); break;
          case FIT_FLOAT: reinterpret_cast<float*>(row)[x] = float(picture.value); break;
          default: reinterpret_cast<double*>(row)[x] = picture.value; break;
        }
      }
    }
    Image turned = Turned(source.get(), 21, ZEM_FILTER_SINC);
    ASSERT_TRUE(turned);
    const int width = int(FreeImage_GetWidth(turned.get())), height = int(FreeImage_GetHeight(turned.get()));
    double worst = 0;
    for (int y = height / 2 - 10; y < height / 2 + 10; ++y) {
      const BYTE* row = FreeImage_GetScanLine(turned.get(), y);
      for (int x = width / 2 - 10; x < width / 2 + 10; ++x) {
        const double value = picture.type == FIT_BITMAP   ? row[x]
                             : picture.type == FIT_UINT16 ? reinterpret_cast<const std::uint16_t*>(row)[x]
                             : picture.type == FIT_FLOAT  ? reinterpret_cast<const float*>(row)[x]
                                                          : reinterpret_cast<const double*>(row)[x];
        worst = std::max(worst, std::fabs(value - picture.value));
      }
    }
    EXPECT_LE(worst, picture.tolerance) << "type " << picture.type << ": " << worst;
  }
}

// One line's band-limited shift against its definition, summed plainly in
// double: the line less the background, padded with zeros to the plan's
// length; each frequency k of its transform times w exp(2 pi i k f / n) +
// (1 - w), w the window, f the shift taken within half a pixel of a whole
// pixel; the inverse transform plus the background.
TEST(Filters, SincShiftsALineAsItsSpectrumSays) {
  const long long length = 37;
  zem::ShiftPlan<float> plan;
  ASSERT_TRUE(plan.Make(length));
  const long long n = plan.Size();
  ASSERT_GE(n, length);
  zem::LineShifter<float> shifter;
  ASSERT_TRUE(shifter.Prepare(plan));
  std::vector<float> line(length);
  std::uint32_t seed = 7;
  for (float& sample : line) {
    seed = seed * 1664525u + 1013904223u;
    sample = float(seed >> 8) / float(1 << 24);
  }
  const float outside = 0.25f;
  auto window = [](double cycles) {
    return cycles <= zem::kPassBand ? 1.0
           : cycles >= 0.5          ? 0.0
                                    : 0.5 + 0.5 * std::cos(kPi * (cycles - zem::kPassBand) / (0.5 - zem::kPassBand));
  };
  for (double fraction : {0.0, 0.3, 0.5, 0.7, 0.95}) {
    const long long from = 3, count = 30;
    std::vector<float> out(count);
    shifter.Shift(line.data(), length, outside, fraction, from, out.data(), 0, count);
    const double f = fraction > 0.5 ? fraction - 1 : fraction;
    const long long at = fraction > 0.5 ? from + 1 : from;
    double worst = 0;
    for (long long j = 0; j < count; ++j) {
      double value = 0;
      for (long long k = 0; k < n; ++k) {
        const long long signed_k = k <= n / 2 ? k : k - n;
        const double cycles = std::fabs(double(signed_k)) / double(n), w = window(cycles);
        double re = 0, im = 0;  // the transform at k
        for (long long q = 0; q < length; ++q) {
          const double angle = -2 * kPi * double(k * q) / double(n);
          re += (line[q] - outside) * std::cos(angle);
          im += (line[q] - outside) * std::sin(angle);
        }
        const double phase = 2 * kPi * double(signed_k) * f / double(n);
        const double hr = w * std::cos(phase) + (1 - w), hi = w * std::sin(phase);
        const double back = 2 * kPi * double(k * (at + j)) / double(n);
        value += (re * hr - im * hi) * std::cos(back) - (re * hi + im * hr) * std::sin(back);
      }
      worst = std::max(worst, std::fabs(value / double(n) + outside - out[j]));
    }
    EXPECT_LT(worst, 2e-6) << "shift " << fraction;
    if (fraction == 0.0) {
      for (long long j = 0; j < count; ++j) EXPECT_NEAR(out[j], line[from + j], 2e-6);
    }
  }
}

// Every sample type through the sinc filter: on a smooth picture it agrees
// with `best` (which the plain model checks type by type) inside the
// picture, channel by channel, within a hundredth of the range (three for
// the 32-bit picture, whose colours are premultiplied by alphas down to a
// fifth as bytes, and divided back).
TEST(Filters, SincTurnsEverySampleTypeAsBestDoes) {
  for (const Case& c : kCases) {
    WithSample(c.type, [&](auto sample) {
      using Sample = decltype(sample);
      const unsigned channels = c.bpp / (8 * sizeof(Sample));
      const double range = std::is_floating_point<Sample>::value ? 1.0 : double(std::numeric_limits<Sample>::max());
      const int width = 110, height = 100;
      Image source(FreeImage_AllocateT(c.type, width, height, int(c.bpp)));
      if (c.type == FIT_BITMAP && c.bpp == 8) fixtures::SetGreyPalette(source.get(), false);
      for (int y = 0; y < height; ++y) {
        Sample* row = reinterpret_cast<Sample*>(FreeImage_GetScanLine(source.get(), y));
        for (int x = 0; x < width; ++x) {
          for (unsigned k = 0; k < channels; ++k) {
            const double level = 0.5 + 0.3 * std::sin(0.21 * x + 0.13 * y + 1.7 * k);
            row[x * channels + k] = Sample(std::is_floating_point<Sample>::value ? level : std::round(range * level));
          }
        }
      }
      Image sinc = Turned(source.get(), 23, ZEM_FILTER_SINC), best = Turned(source.get(), 23, ZEM_FILTER_BEST);
      ASSERT_TRUE(sinc && best) << c.name;
      ASSERT_EQ(FreeImage_GetWidth(sinc.get()), FreeImage_GetWidth(best.get())) << c.name;
      const int turnedWidth = int(FreeImage_GetWidth(sinc.get())), turnedHeight = int(FreeImage_GetHeight(sinc.get()));
      double worst = 0;
      for (int y = turnedHeight / 2 - 20; y < turnedHeight / 2 + 20; ++y) {
        const Sample* a = reinterpret_cast<const Sample*>(FreeImage_GetScanLine(sinc.get(), y));
        const Sample* b = reinterpret_cast<const Sample*>(FreeImage_GetScanLine(best.get(), y));
        for (int m = (turnedWidth / 2 - 20) * int(channels); m < (turnedWidth / 2 + 20) * int(channels); ++m) {
          worst = std::max(worst, std::fabs(double(a[m]) - double(b[m])));
        }
      }
      EXPECT_LT(worst, (c.bpp == 32 && c.type == FIT_BITMAP ? 0.03 : 0.01) * range) << c.name;
    });
  }
}

TEST(Filters, PalettesAndBitsKeepTheClassicShears) {
  Image bits = fixtures::RandomImage(20, 10, 1, 5);
  Image colours = fixtures::RandomImage(20, 10, 8, 6);
  RGBQUAD* palette = FreeImage_GetPalette(colours.get());
  palette[1].rgbRed = 200;  // a colour palette: moved by whole pixels
  for (FIBITMAP* picture : {bits.get(), colours.get()}) {
    EXPECT_FALSE(zem::Decide(picture, 30, nullptr, ZEM_FILTER_BEST).kernel);
    Image classic(ZEM_RotateClassic(picture, 30));
    Image filtered = Turned(picture, 30, ZEM_FILTER_BEST);
    EXPECT_TRUE(fixtures::SameSamples(classic.get(), filtered.get()));
  }
}

}  // namespace
