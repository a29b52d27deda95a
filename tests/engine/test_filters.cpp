// The filtered shears: against a plain model of the same kernels (the
// engine's, and filters of other reaches made here), on a band-limited
// picture, at the type's limits, and on every thread count.
#include "support/fixtures.h"
#include "filter_table.h"
#include "filtered_shears.h"
#include "kernels.h"
#include "background.h"
#include "decide.h"
#include "exact_turns.h"
#include "samples.h"
#include "shear_geometry.h"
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
const double kPi = 3.14159265358979323846;

double Sinc(double x) { return x == 0 ? 1 : std::sin(kPi * x) / (kPi * x); }

// Filters the engine does not have, of reaches its own do not take (2, 8
// and 24 taps), added as a new filter would be: a row and its kernel.
// Outside the table, they are given to the shears directly; their value
// is never asked.
double Tent(double x) { return std::fabs(x) < 1 ? 1 - std::fabs(x) : 0; }
double Lanczos4(double x) { return std::fabs(x) < 4 ? Sinc(x) * Sinc(x / 4) : 0; }
double Lanczos12(double x) { return std::fabs(x) < 12 ? Sinc(x) * Sinc(x / 12) : 0; }
const zem::FilterRow kTestFilters[] = {
    {ZEM_FILTER_CLASSIC, "tent", 1, Tent}, {ZEM_FILTER_CLASSIC, "lanczos4", 4, Lanczos4},
    {ZEM_FILTER_CLASSIC, "lanczos12", 12, Lanczos12}};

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
    EXPECT_EQ(row.kernel == nullptr, row.radius == 0) << row.name;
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
  const struct { ZEM_Filter filter; double error; } kErrors[] = {
      {ZEM_FILTER_CUBIC, 6e-2}, {ZEM_FILTER_LANCZOS3, 3e-2}, {ZEM_FILTER_BEST, 3e-3}};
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
// of the weights in float (double for 32-bit integers and doubles),
// rounded half up and clamped for integers.
template <class Sample>
using ModelSum = typename std::conditional<(sizeof(Sample) >= 4 && !std::is_same<Sample, float>::value), double,
                                           float>::type;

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
Sample* SampleAt(FIBITMAP* image, long long x, long long y, unsigned channels, unsigned c) {
  return reinterpret_cast<Sample*>(FreeImage_GetScanLine(image, int(y))) + x * channels + c;
}

// Moves every row (or column) k of `from` into `to` by start(k), with
// `background` outside.
template <class Sample, class Start>
void ModelPass(FIBITMAP* from, FIBITMAP* to, bool columns, const zem::FilterRow& filter, unsigned channels,
               const std::vector<Sample>& background, Start start) {
  const long long lines = columns ? FreeImage_GetWidth(to) : FreeImage_GetHeight(to);
  const long long outLength = columns ? FreeImage_GetHeight(to) : FreeImage_GetWidth(to);
  const long long inLength = columns ? FreeImage_GetHeight(from) : FreeImage_GetWidth(from);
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
        ModelSum<Sample> sum = 0;
        for (int i = 0; i < 2 * radius; ++i) {
          const long long at = first + i;
          const bool inside = at >= 0 && at < inLength;
          reached = reached || inside;
          const Sample value = !inside ? background[c]
                               : columns ? *SampleAt<Sample>(from, k, at, channels, c)
                                         : *SampleAt<Sample>(from, at, k, channels, c);
          sum += ModelSum<Sample>(weights[i]) * ModelSum<Sample>(value);
        }
        Sample* target = columns ? SampleAt<Sample>(to, k, j, channels, c) : SampleAt<Sample>(to, j, k, channels, c);
        *target = reached ? ModelStore<Sample>(sum) : background[c];
      }
    }
  }
}

long long EvenGrowth(long long size, long long from) { return (size - from) % 2 == 0 ? size : size + 1; }

template <class Sample>
Image ModelTurn(FIBITMAP* image, double angle, const zem::FilterRow& filter) {
  const zem::Decision decision = zem::Decide(image, angle, nullptr, ZEM_FILTER_BEST);
  Image turned(decision.turns ? zem::TurnExactly(image, decision.turns) : FreeImage_Clone(image));
  zem::SampleLayout layout;
  zem::CapabilityOf(image, &layout);
  const zem::Backdrop backdrop = zem::BackdropOf(image, layout, nullptr);
  std::vector<Sample> background(layout.channels);
  for (unsigned c = 0; c < layout.channels; ++c) {
    background[c] = backdrop.background.SampleFor<zem::SampleMath<Sample>>(c);
  }
  const zem::ShearGeometry g = zem::GeometryOf(image, decision.residual, decision.turns);
  const long long w = g.width, h = g.height;
  const long long w1 = EvenGrowth(g.FirstWidth(), w), h2 = EvenGrowth(g.SecondHeight(), h);
  const long long wr = EvenGrowth(g.ResultWidth(), w);
  const unsigned bpp = FreeImage_GetBPP(image);
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(image);
  if (backdrop.premultiplied) {
    for (long long y = 0; y < h; ++y) {
      BYTE* row = FreeImage_GetScanLine(turned.get(), int(y));
      zem::PremultiplyRow(layout, row, row, w);
    }
  }
  Image first(FreeImage_AllocateT(type, int(w1), int(h), int(bpp)));
  ModelPass<Sample>(turned.get(), first.get(), false, filter, layout.channels, background, [&](long long r) {
    return (w - 1) / 2.0 - (w1 - 1) / 2.0 - g.tangent * (double(r) - (h - 1) / 2.0);
  });
  Image second(FreeImage_AllocateT(type, int(w1), int(h2), int(bpp)));
  ModelPass<Sample>(first.get(), second.get(), true, filter, layout.channels, background, [&](long long c) {
    return (h - 1) / 2.0 - (h2 - 1) / 2.0 + g.sine * (double(c) - (w1 - 1) / 2.0);
  });
  Image result(FreeImage_AllocateT(type, int(wr), int(h2), int(bpp)));
  ModelPass<Sample>(second.get(), result.get(), false, filter, layout.channels, background, [&](long long r) {
    return (w1 - 1) / 2.0 - (wr - 1) / 2.0 - g.tangent * (double(r) - (h2 - 1) / 2.0);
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
    {"UINT16", 19, 15, 16, FIT_UINT16},     {"INT16", 17, 11, 16, FIT_INT16},  {"INT32", 15, 13, 32, FIT_INT32},
    {"RGB16", 13, 17, 48, FIT_RGB16},       {"FLOAT", 18, 12, 32, FIT_FLOAT},  {"DOUBLE", 12, 16, 64, FIT_DOUBLE},
};

template <class Job>
void WithSample(FREE_IMAGE_TYPE type, Job job) {
  switch (type) {
    case FIT_UINT16: case FIT_RGB16: return job(std::uint16_t());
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
  auto pattern = [](double x, double y) { return 0.5 + 0.2 * std::sin(0.35 * x + 0.1 * y) + 0.2 * std::cos(0.25 * y - 0.15 * x); };
  Image source(FreeImage_AllocateT(FIT_FLOAT, size, size));
  const double centre = (size - 1) / 2.0;
  for (int y = 0; y < size; ++y) {
    float* row = reinterpret_cast<float*>(FreeImage_GetScanLine(source.get(), y));
    for (int x = 0; x < size; ++x) row[x] = float(pattern(x - centre, y - centre));
  }
  const struct { ZEM_Filter filter; double error; } kErrors[] = {
      {ZEM_FILTER_CUBIC, 2e-2}, {ZEM_FILTER_LANCZOS3, 5e-3}, {ZEM_FILTER_BEST, 1e-3}};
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
        if (std::fabs(sx) > centre - 20 || std::fabs(sy) > centre - 20) continue;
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
  for (ZEM_Filter filter : kFilters) {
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
  for (ZEM_Filter filter : kFilters) {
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
