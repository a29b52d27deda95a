// Three-shear rotation: canvas sizes, fills and the tiny-angle picture.
#include "rotate_shears.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using fixtures::Image;

namespace {

struct SizeCase {
  int width, height;
  double angle;
  unsigned expectedWidth, expectedHeight;
};

TEST(RotateByShears, CanvasHoldsTheTurnedPicture) {
  const SizeCase cases[] = {
      {100, 50, 30, 113, 94}, {100, 50, -30, 113, 94}, {100, 50, 330, 113, 94},
      {1, 1, 45, 2, 2},       {1, 1, -45, 2, 2},       {5, 4, 1e-9, 6, 5},
      {5, 4, 360, 6, 5},      {1, 300, 10, 54, 297},   {300, 1, -10, 297, 54},
  };
  for (const auto& c : cases) {
    for (unsigned bpp : {1u, 8u, 24u, 32u}) {
      Image source = fixtures::RandomImage(c.width, c.height, bpp, 1);
      Image result(zem::RotateByShears(source.get(), c.angle));
      ASSERT_TRUE(result);
      EXPECT_EQ(FreeImage_GetWidth(result.get()), c.expectedWidth) << c.angle;
      EXPECT_EQ(FreeImage_GetHeight(result.get()), c.expectedHeight) << c.angle;
      EXPECT_EQ(FreeImage_GetBPP(result.get()), bpp);
    }
  }
}

// At a tiny angle every pass moves by whole pixels only, so the picture
// comes through unchanged, with the canvas's extra column and row as
// background.
TEST(RotateByShears, TinyAngleKeepsThePictureWhole) {
  for (double angle : {1e-9, 360.0}) {
    Image source = fixtures::RandomImage(5, 4, 24, 3);
    Image result(zem::RotateByShears(source.get(), angle));
    ASSERT_EQ(FreeImage_GetWidth(result.get()), 6u);
    ASSERT_EQ(FreeImage_GetHeight(result.get()), 5u);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 6; ++x) {
        const bool inside = x <= 4 && y <= 3;
        const std::uint32_t expected = inside ? fixtures::PixelAt(source.get(), x, y) : 0xFFFFFF;
        EXPECT_EQ(fixtures::PixelAt(result.get(), x, y), expected) << angle << " at " << x << "," << y;
      }
    }
  }
}

TEST(RotateByShears, EveryPixelIsWritten) {
  // A picture of all 100s blends to values that are never 0, so a 0 byte
  // in the result is a pixel that no pass wrote.
  for (unsigned bpp : {8u, 24u, 32u}) {
    for (double angle : {30.0, -30.0, 45.0, -44.9, 330.0}) {
      Image source(FreeImage_Allocate(41, 29, bpp, 0, 0, 0));
      for (int y = 0; y < 29; ++y) {
        BYTE* row = FreeImage_GetScanLine(source.get(), y);
        std::fill_n(row, FreeImage_GetLine(source.get()), 100);
        // Opaque: alpha-weighted blending would make the corners transparent.
        for (int x = 0; bpp == 32 && x < 41; ++x) row[4 * x + FI_RGBA_ALPHA] = 255;
      }
      Image result(zem::RotateByShears(source.get(), angle));
      const unsigned line = FreeImage_GetLine(result.get());
      for (unsigned y = 0; y < FreeImage_GetHeight(result.get()); ++y) {
        const BYTE* row = FreeImage_GetScanLine(result.get(), y);
        for (unsigned i = 0; i < line; ++i) ASSERT_NE(row[i], 0) << bpp << " " << angle << " row " << y;
      }
      EXPECT_EQ(fixtures::PixelAt(result.get(), 0, 0), bpp == 8 ? 255u : bpp == 24 ? 0xFFFFFFu : 0xFFFFFFFFu);
    }
  }
}

// A canvas side that would not leave row sizes room in an int gives no
// image rather than arithmetic that wraps.
TEST(RotateByShears, CanvasTooLargeGivesNoImage) {
  Image wide(FreeImage_Allocate(1 << 30, 1, 1, 0, 0, 0));  // 128 MB of bits
  ASSERT_TRUE(wide);
  EXPECT_EQ(zem::RotateByShears(wide.get(), 30), nullptr);
  EXPECT_EQ(zem::RotateByShears(wide.get(), -1e-9), nullptr);
}

}  // namespace
