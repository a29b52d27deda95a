// The shears split over threads make the same bytes as on the caller's
// thread alone, for every depth and type, whatever the number of threads.
#include "support/fixtures.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>

namespace {

using fixtures::Image;

struct Picture {
  const char* name;
  int width, height;
  unsigned bpp;
  FREE_IMAGE_TYPE type;
};

// Wide enough for several bands of columns, high enough for several runs
// of rows; 900 x 120 at 44 degrees makes the first shear wider than the
// result, so its last columns wait in a strip of their own.
const Picture kPictures[] = {
    {"1-bit", 700, 150, 1, FIT_BITMAP},     {"8-bit grey", 600, 140, 8, FIT_BITMAP},
    {"24-bit", 520, 150, 24, FIT_BITMAP},   {"32-bit", 400, 130, 32, FIT_BITMAP},
    {"UINT16", 300, 140, 16, FIT_UINT16},   {"RGB16", 260, 130, 48, FIT_RGB16},
    {"RGBA16", 220, 130, 64, FIT_RGBA16},   {"FLOAT", 260, 130, 32, FIT_FLOAT},
    {"RGBAF", 150, 130, 128, FIT_RGBAF},    {"wide 24-bit", 900, 120, 24, FIT_BITMAP},
};
const double kAngles[] = {30, -44, 100, 7.25, 44};
const int kThreadCounts[] = {2, 3, 8};

Image Turned(FIBITMAP* source, double angle, int threads, const ZEM_Colour* background = nullptr) {
  ZEM_RotateOptions options{};
  options.threads = threads;
  options.background = background;
  return Image(ZEM_RotateWith(source, angle, &options));
}

TEST(Threads, EveryCountGivesTheSameBytes) {
  std::uint32_t seed = 1;
  for (const Picture& picture : kPictures) {
    Image source = fixtures::RandomImage(picture.width, picture.height, picture.bpp, seed++, picture.type);
    for (double angle : kAngles) {
      Image alone = Turned(source.get(), angle, 1);
      ASSERT_TRUE(alone) << picture.name << " at " << angle;
      for (int threads : kThreadCounts) {
        Image split = Turned(source.get(), angle, threads);
        ASSERT_TRUE(split) << picture.name << " at " << angle;
        EXPECT_TRUE(fixtures::SameSamples(alone.get(), split.get()))
            << picture.name << " at " << angle << " degrees on " << threads << " threads";
      }
    }
  }
}

TEST(Threads, ZeroAndOneThreadAreTheCallersAloneAndMatchTheClassicCall) {
  Image source = fixtures::RandomImage(300, 200, 24, 9);
  const ZEM_Colour blue{0, 0, 255, 255};
  Image classic(ZEM_RotateOnBackground(source.get(), 33, &blue));
  for (int threads : {0, 1, 5}) {
    Image with = Turned(source.get(), 33, threads, &blue);
    ASSERT_TRUE(with);
    EXPECT_TRUE(fixtures::SameSamples(classic.get(), with.get())) << threads << " threads";
  }
  Image none(ZEM_RotateWith(source.get(), 33, nullptr));
  Image own(ZEM_RotateClassic(source.get(), 33));
  EXPECT_TRUE(fixtures::SameSamples(none.get(), own.get()));
}

}  // namespace
