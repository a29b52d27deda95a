// Pictures whose pixel data passes 2 GiB: rows are addressed in 64-bit
// arithmetic everywhere. The 8-bit test needs about 10 GiB of memory, the
// 24-bit one about 20 GiB, and each a minute or two, so they are not part
// of the default test run:   build/tests/zem_huge_tests
// (one of them alone: --gtest_filter=Huge.TwentyFourBit*)
#include "support/fixtures.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

using fixtures::Image;

namespace {

const int kWidth = 50000, kHeight = 45000;  // 8 bits: 2.25 GB of pixels

BYTE Level(int x, int y) { return BYTE((x / 64 + y / 64) * 5); }

Image HugePicture() {
  Image image(FreeImage_Allocate(kWidth, kHeight, 8, 0, 0, 0));
  if (!image) return image;
  fixtures::SetGreyPalette(image.get(), false);
  for (int y = 0; y < kHeight; ++y) {
    BYTE* row = FreeImage_GetBits(image.get()) + std::size_t(FreeImage_GetPitch(image.get())) * y;
    for (int x = 0; x < kWidth; ++x) row[x] = Level(x, y);
  }
  return image;
}

BYTE At(FIBITMAP* image, long long x, long long y) {
  return (FreeImage_GetBits(image) + std::size_t(FreeImage_GetPitch(image)) * y)[x];
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

TEST(Huge, PicturesOverTwoGigabytesTurnCorrectly) {
  Image source = HugePicture();
  ASSERT_TRUE(source) << "not enough memory for the source";
  ASSERT_GT(double(FreeImage_GetPitch(source.get())) * kHeight, double(INT_MAX));

  auto begin = std::chrono::steady_clock::now();
  Image quarter(ZEM_RotateClassic(source.get(), 90));
  std::printf("90 degrees: %.2f s\n", Seconds(begin));
  ASSERT_TRUE(quarter);
  ASSERT_EQ(FreeImage_GetWidth(quarter.get()), unsigned(kHeight));
  for (int yr = 0; yr < kWidth; yr += 997) {
    for (int xr = 0; xr < kHeight; xr += 991) {
      int x, y;
      fixtures::QuarterTurnSource(1, kWidth, kHeight, xr, yr, x, y);
      ASSERT_EQ(At(quarter.get(), xr, yr), Level(x, y)) << xr << "," << yr;
    }
  }
  quarter.reset();

  // A tiny angle keeps every inner pixel where it was, one row and column in.
  begin = std::chrono::steady_clock::now();
  Image tiny(ZEM_RotateClassic(source.get(), -1e-9));
  std::printf("1e-9 degrees: %.2f s\n", Seconds(begin));
  ASSERT_TRUE(tiny);
  ASSERT_EQ(FreeImage_GetWidth(tiny.get()), unsigned(kWidth + 1));
  ASSERT_EQ(FreeImage_GetHeight(tiny.get()), unsigned(kHeight + 1));
  for (int y = 1; y < kHeight; y += 613) {
    for (int x = 1; x < kWidth; x += 577) ASSERT_EQ(At(tiny.get(), x, y), Level(x, y)) << x << "," << y;
  }
  EXPECT_EQ(At(tiny.get(), kWidth, kHeight), 255);
  tiny.reset();

  // Half a degree: corners are background, the middle is the picture's middle.
  begin = std::chrono::steady_clock::now();
  Image small(ZEM_RotateClassic(source.get(), 0.5));
  std::printf("0.5 degrees: %.2f s\n", Seconds(begin));
  ASSERT_TRUE(small);
  const long long w = FreeImage_GetWidth(small.get()), h = FreeImage_GetHeight(small.get());
  EXPECT_EQ(At(small.get(), 0, 0), 255);
  EXPECT_EQ(At(small.get(), w - 1, h - 1), 255);
  EXPECT_NEAR(At(small.get(), w / 2, h / 2), Level(kWidth / 2, kHeight / 2), 10);
  small.reset();

  // Past 45 degrees the shears read the quarter-turned rows a tile at a
  // time: a quarter turn and a tenth of a degree more is, near the middle,
  // the quarter turn's picture.
  begin = std::chrono::steady_clock::now();
  Image turned(ZEM_RotateClassic(source.get(), 90.1));
  std::printf("90.1 degrees: %.2f s\n", Seconds(begin));
  ASSERT_TRUE(turned);
  const long long tw = FreeImage_GetWidth(turned.get()), th = FreeImage_GetHeight(turned.get());
  EXPECT_GT(tw, kHeight);
  EXPECT_GT(th, kWidth);
  EXPECT_EQ(At(turned.get(), 0, 0), 255);
  int x, y;
  fixtures::QuarterTurnSource(1, kWidth, kHeight, int(kHeight / 2), int(kWidth / 2), x, y);
  EXPECT_NEAR(At(turned.get(), tw / 2, th / 2), Level(x, y), 10);
}

// Peak resident memory of this process so far, in GB.
double PeakGigabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1e6;
  }
  return 0;
}

// A 24-bit picture of 64 x 64 blocks, each of one colour.
BYTE Channel(long long x, long long y, int k) { return BYTE((x / 64) * (3 + k) + (y / 64) * (7 - 2 * k)); }

// Result pixel (xr, yr) of a counter-clockwise turn by `degrees` comes from
// the source point (x, y) that the turn about the two pictures' middles
// carries onto it (stored rows count upward, as y does). Every result pixel
// whose point lies well inside one block, past the few pixels that the
// shears blend and the half pixel by which the middles may differ, holds
// that block's colour exactly: blending equal samples gives them back. (So
// does every pixel well inside the picture's edges.)
void ExpectBlocksWhereTheyTurnTo(FIBITMAP* source, FIBITMAP* result, double degrees, int step) {
  const double radians = degrees * 3.14159265358979323846 / 180, c = std::cos(radians), s = std::sin(radians);
  const double width = FreeImage_GetWidth(source), height = FreeImage_GetHeight(source);
  const long long resultWidth = FreeImage_GetWidth(result), resultHeight = FreeImage_GetHeight(result);
  long long checked = 0;
  for (long long yr = 0; yr < resultHeight; yr += step) {
    const BYTE* row = FreeImage_GetBits(result) + std::size_t(FreeImage_GetPitch(result)) * yr;
    for (long long xr = 0; xr < resultWidth; xr += step) {
      const double dx = xr + 0.5 - resultWidth / 2.0, dy = yr + 0.5 - resultHeight / 2.0;
      const double x = c * dx + s * dy + width / 2.0, y = -s * dx + c * dy + height / 2.0;
      const double inX = std::fmod(x, 64), inY = std::fmod(y, 64);
      if (x < 4 || y < 4 || x > width - 4 || y > height - 4 || inX < 4 || inX > 60 || inY < 4 || inY > 60) continue;
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(row[3 * xr + k], Channel((long long)x, (long long)y, k))
            << "result pixel " << xr << "," << yr << " from " << x << "," << y << " channel " << k;
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 1000);
}

TEST(Huge, TwentyFourBitPictureOfTwoBillionPixelsTurnsThirtyDegrees) {
  const int width = 50000, height = 45000;  // 6.75 GB of pixels
  Image source(FreeImage_Allocate(width, height, 24, 0, 0, 0));
  ASSERT_TRUE(source) << "not enough memory for the source";
  for (long long y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetBits(source.get()) + std::size_t(FreeImage_GetPitch(source.get())) * y;
    for (long long x = 0; x < width; ++x) {
      for (int k = 0; k < 3; ++k) row[3 * x + k] = Channel(x, y, k);
    }
  }
  const double before = PeakGigabytes();
  const auto begin = std::chrono::steady_clock::now();
  Image turned(ZEM_RotateClassic(source.get(), 30));
  std::printf("24 bits, 30 degrees: %.1f s, peak memory %.1f GB (%.1f GB before the turn)\n", Seconds(begin),
              PeakGigabytes(), before);
  ASSERT_TRUE(turned) << "not enough memory for the result";
  ExpectBlocksWhereTheyTurnTo(source.get(), turned.get(), 30, 97);
}

}  // namespace
