// Edges through the public call: every turn keeps the picture's outermost
// rows and columns, thin pictures keep their ink, and corners are light.
#include "support/fixtures.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using fixtures::Image;

namespace {

const double kPi = 3.14159265358979323846;

// Total darkness (255 - value, summed over every byte) of a picture.
double Darkness(FIBITMAP* image) {
  double sum = 0;
  for (unsigned y = 0; y < FreeImage_GetHeight(image); ++y) {
    const BYTE* row = FreeImage_GetScanLine(image, y);
    for (unsigned i = 0; i < FreeImage_GetLine(image); ++i) sum += 255 - row[i];
  }
  return sum;
}

Image DarkPicture(int width, int height, unsigned bpp) {
  Image image = fixtures::Filled(width, height, bpp, 0);
  if (bpp == 8) fixtures::SetGreyPalette(image.get(), false);
  return image;
}

// Where a counter-clockwise turn by `degrees` about the centres puts source
// pixel (x, y) of a w x h picture in `result`.
void TurnedPosition(FIBITMAP* result, int w, int h, double degrees, int x, int y, double& rx, double& ry) {
  const double a = degrees * kPi / 180, dx = x - (w - 1) / 2.0, dy = y - (h - 1) / 2.0;
  rx = (FreeImage_GetWidth(result) - 1) / 2.0 + dx * std::cos(a) - dy * std::sin(a);
  ry = (FreeImage_GetHeight(result) - 1) / 2.0 + dx * std::sin(a) + dy * std::cos(a);
}

// The darkest value of an 8-bit picture within a pixel of (x, y).
unsigned DarkestNear(FIBITMAP* image, double x, double y) {
  unsigned darkest = 255;
  for (int j = int(std::floor(y)) - 1; j <= int(std::ceil(y)) + 1; ++j) {
    for (int i = int(std::floor(x)) - 1; i <= int(std::ceil(x)) + 1; ++i) {
      if (i < 0 || j < 0 || i >= int(FreeImage_GetWidth(image)) || j >= int(FreeImage_GetHeight(image))) continue;
      darkest = std::min(darkest, fixtures::PixelAt(image, i, j));
    }
  }
  return darkest;
}

// A one-pixel dark frame round a white picture keeps all four sides.
TEST(Edges, AOnePixelFrameKeepsAllFourSides) {
  const int w = 40, h = 30;
  Image source = DarkPicture(w, h, 8);
  for (int y = 1; y < h - 1; ++y) {
    for (int x = 1; x < w - 1; ++x) fixtures::SetPixel(source.get(), x, y, 255);
  }
  for (double angle : {0.001, 30.0, -30.0, 45.0, 100.0, -170.0}) {
    SCOPED_TRACE(angle);
    Image result(ZEM_RotateClassic(source.get(), angle));
    ASSERT_TRUE(result);
    for (int i = 0; i < 40; ++i) {
      // Points along the bottom, top, left and right sides.
      const int side[4][2] = {{i % w, 0}, {i % w, h - 1}, {0, i % h}, {w - 1, i % h}};
      for (const auto& point : side) {
        double rx, ry;
        TurnedPosition(result.get(), w, h, angle, point[0], point[1], rx, ry);
        EXPECT_LT(DarkestNear(result.get(), rx, ry), 160u) << "frame pixel " << point[0] << "," << point[1];
      }
    }
  }
}

// Nothing of a picture's ink is lost: a dark picture on a white background
// keeps its total darkness, however thin it is.
TEST(Edges, ThinPicturesKeepTheirInk) {
  const int sizes[][2] = {{1, 40}, {40, 1}, {2, 2}, {1, 1}, {7, 5}};
  for (unsigned bpp : {8u, 24u}) {
    for (const auto& size : sizes) {
      Image source = DarkPicture(size[0], size[1], bpp);
      for (double angle : {30.0, -30.0, 10.0, 135.0}) {
        Image result(ZEM_RotateClassic(source.get(), angle));
        ASSERT_TRUE(result);
        EXPECT_NEAR(Darkness(result.get()), Darkness(source.get()), 0.03 * Darkness(source.get()) + 255)
            << bpp << " bits, " << size[0] << " x " << size[1] << " at " << angle;
      }
    }
    // A 1-bit line keeps dark pixels too.
    Image line = fixtures::Filled(1, 40, 1, 0);
    fixtures::SetGreyPalette(line.get(), false);
    Image turned(ZEM_RotateClassic(line.get(), 30));
    int dark = 0;
    for (unsigned y = 0; y < FreeImage_GetHeight(turned.get()); ++y) {
      for (int v : fixtures::RowValues(turned.get(), y)) dark += v == 0;
    }
    EXPECT_GE(dark, 30);
  }
}

// A two-colour picture whose first entry is the lighter one has light
// corners and fills.
TEST(Edges, TwoColourPictureWithItsLightColourFirstHasLightCorners) {
  Image source = fixtures::RandomImage(23, 17, 1, 4);
  FreeImage_GetPalette(source.get())[0] = {250, 250, 250, 0};
  FreeImage_GetPalette(source.get())[1] = {5, 5, 5, 0};
  for (double angle : {30.0, -30.0, 100.0}) {
    Image result(ZEM_RotateClassic(source.get(), angle));
    ASSERT_TRUE(result);
    const int w = FreeImage_GetWidth(result.get()), h = FreeImage_GetHeight(result.get());
    for (int corner = 0; corner < 4; ++corner) {
      EXPECT_EQ(fixtures::ColourAt(result.get(), corner % 2 ? w - 1 : 0, corner / 2 ? h - 1 : 0), 0xFAFAFAu)
          << angle << " corner " << corner;
    }
  }
}

}  // namespace
