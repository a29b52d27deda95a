// Any angle through the public call: where the picture goes, how close a
// turn and its inverse come back, and how 1-bit and palette pictures fare.
#include "support/fixtures.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

using fixtures::Image;

namespace {

// Turns generated 8-bit and 1-bit pictures with ZEM_RotateClassic and judges the results by
// measurement, by turning them back, or against an equivalent grey picture, so no stored images
// are needed. Grey and PalettePicture build sources, while DarkCentre and BestMeanDifference
// reduce a result to numbers that a test can bound. Rows count from the bottom, as FreeImage
// stores them, so a counter-clockwise turn has the usual signs of sine and cosine. The random
// generators have fixed seeds, so a failing case comes back on the next run.
const double kPi = 3.14159265358979323846;

// Black comes first in this palette, so an index is also a brightness and the tests can do
// arithmetic on pixel values.
Image Grey(int width, int height) {
  Image image(FreeImage_Allocate(width, height, 8, 0, 0, 0));
  fixtures::SetGreyPalette(image.get(), false);
  return image;
}

// The centre of the dark (< 128) pixels of an 8-bit picture.
bool DarkCentre(FIBITMAP* image, double& cx, double& cy) {
  // A dark pixel counts once, however dark it is. With none found the result is false and cx and
  // cy stay unset, so callers must check it before reading them.
  double sx = 0, sy = 0, n = 0;
  for (unsigned y = 0; y < FreeImage_GetHeight(image); ++y) {
    for (unsigned x = 0; x < FreeImage_GetWidth(image); ++x) {
      if (fixtures::PixelAt(image, x, y) < 128) {
        sx += x;
        sy += y;
        ++n;
      }
    }
  }
  if (n == 0) return false;
  cx = sx / n;
  cy = sy / n;
  return true;
}

// A dark square near the top-left corner of a white picture must end where
// a counter-clockwise turn by the angle about the centre puts it.
TEST(AnyAngle, AMarkNearACornerGoesWhereACounterClockwiseTurnPutsIt) {
  const int w = 120, h = 70;
  Image source = Grey(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Covers x 10 to 17 and y 52 to 59, so its centre is (13.5, 55.5).
      const bool mark = x >= 10 && x < 18 && y >= h - 18 && y < h - 10;
      fixtures::SetPixel(source.get(), x, y, mark ? 0 : 255);
    }
  }
  double mx, my;
  ASSERT_TRUE(DarkCentre(source.get(), mx, my));
  for (double angle : {30.0, 44.0, 46.0, 100.0, 170.0, 200.0, 260.0, -30.0, -100.0, -170.0, 359.0}) {
    SCOPED_TRACE(angle);
    Image result(ZEM_RotateClassic(source.get(), angle));
    ASSERT_TRUE(result);
    // Pixel indices name pixel centres, so the middle of 120 columns is 59.5, not 60. Here dx =
    // -46 and dy = 21; at 30 degrees the mark should lie at about (-50.3, -4.8) from the result's
    // centre, further left and lower, as a counter-clockwise turn takes it.
    const double a = angle * kPi / 180, dx = mx - (w - 1) / 2.0, dy = my - (h - 1) / 2.0;
    const double ex = (FreeImage_GetWidth(result.get()) - 1) / 2.0 + dx * std::cos(a) - dy * std::sin(a);
    const double ey = (FreeImage_GetHeight(result.get()) - 1) / 2.0 + dx * std::sin(a) + dy * std::cos(a);
    double cx, cy;
    ASSERT_TRUE(DarkCentre(result.get(), cx, cy));
    EXPECT_NEAR(cx, ex, 1.5);
    EXPECT_NEAR(cy, ey, 1.5);
  }
}

// Mean difference between `a` and the middle of `b` (both 8-bit), at the
// best alignment within two pixels of their centres.
double BestMeanDifference(FIBITMAP* a, FIBITMAP* b, int margin) {
  const int w = FreeImage_GetWidth(a), h = FreeImage_GetHeight(a);
  // Puts the middle of `a` on the middle of `b`. The halving drops half a pixel when the sizes
  // differ by an odd number, which the search over shifts below makes up for.
  const int ox = (int(FreeImage_GetWidth(b)) - w) / 2, oy = (int(FreeImage_GetHeight(b)) - h) / 2;
  double best = 1e9;
  for (int sy = -2; sy <= 2; ++sy) {
    for (int sx = -2; sx <= 2; ++sx) {
      double sum = 0, n = 0;
      for (int y = margin; y < h - margin; ++y) {
        for (int x = margin; x < w - margin; ++x) {
          sum += std::abs(int(fixtures::PixelAt(a, x, y)) - int(fixtures::PixelAt(b, x + ox + sx, y + oy + sy)));
          ++n;
        }
      }
      // If the margin leaves no pixels, sum / n is not a number and std::min keeps `best`, so the
      // function returns 1e9 and a test's bound fails instead of passing on nothing.
      best = std::min(best, sum / n);
    }
  }
  return best;
}

TEST(AnyAngle, ATurnAndItsInverseGiveBackTheMiddleOfASmoothPicture) {
  const int w = 90, h = 64;
  Image source = Grey(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Values stay between 38 and 218, clear of both ends of the range, and a wave takes about 57
      // columns or 69 rows, so interpolation should change little.
      fixtures::SetPixel(source.get(), x, y, unsigned(128 + 90 * std::sin(x / 9.0) * std::cos(y / 11.0)));
    }
  }
  for (double angle : {7.0, 30.0, 45.0, 60.0, 120.0, 135.5, 200.0, 250.0, 300.0, -20.0, -80.0, -160.0}) {
    Image there(ZEM_RotateClassic(source.get(), angle));
    Image back(ZEM_RotateClassic(there.get(), -angle));
    ASSERT_TRUE(back);
    // The margin of 12 leaves out the rim, where the picture has been mixed with the white
    // background; 66 x 40 pixels remain to compare.
    EXPECT_LT(BestMeanDifference(source.get(), back.get(), 12), 3.0) << angle;
  }
}

// A 1-bit picture gives exactly what its brightness, rotated as an 8-bit
// grey picture and thresholded at 128, gives.
TEST(AnyAngle, OneBitResultIsThresholdedGreyRotation) {
  std::mt19937 random(17);
  // Black first, white first, two colours of equal brightness, and a light
  // colour first.
  for (int kind = 0; kind < 4; ++kind) {
    for (double angle : {30.0, -30.0, 100.0, -100.0, 200.0, 45.0, -45.0, 1e-9, -7.3, 313.0}) {
      const int w = 5 + int(random() % 60), h = 3 + int(random() % 50);
      Image bits = fixtures::RandomImage(w, h, 1, random());
      if (kind == 1) fixtures::SetGreyPalette(bits.get(), true);
      if (kind == 2) {
        // RGBQUAD lists blue first, so these are a red of 200 and a green of 200, equal in the sum
        // of their channels.
        FreeImage_GetPalette(bits.get())[0] = {0, 0, 200, 0};
        FreeImage_GetPalette(bits.get())[1] = {0, 200, 0, 0};
      }
      if (kind == 3) {
        FreeImage_GetPalette(bits.get())[0] = {250, 250, 250, 0};
        FreeImage_GetPalette(bits.get())[1] = {5, 5, 5, 0};
      }
      // The palette index that stands for light. For the equal pair of kind 2 the tie is expected
      // to go to entry 1.
      const unsigned lightBit = kind == 1 || kind == 3 ? 0 : 1;
      Image grey = Grey(w, h);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          fixtures::SetPixel(grey.get(), x, y, fixtures::PixelAt(bits.get(), x, y) == lightBit ? 255 : 0);
        }
      }
      Image expected(ZEM_RotateClassic(grey.get(), angle));
      Image result(ZEM_RotateClassic(bits.get(), angle));
      ASSERT_TRUE(result && expected);
      // Equal sizes come first because the loop below reads both pictures at the same coordinates.
      ASSERT_EQ(FreeImage_GetWidth(result.get()), FreeImage_GetWidth(expected.get()));
      ASSERT_EQ(FreeImage_GetHeight(result.get()), FreeImage_GetHeight(expected.get()));
      for (unsigned y = 0; y < FreeImage_GetHeight(result.get()); ++y) {
        for (unsigned x = 0; x < FreeImage_GetWidth(result.get()); ++x) {
          // A grey of exactly 128 counts as light and 127 as dark.
          const unsigned light = fixtures::PixelAt(expected.get(), x, y) >= 128 ? lightBit : 1 - lightBit;
          ASSERT_EQ(fixtures::PixelAt(result.get(), x, y), light)
              << "kind " << kind << " angle " << angle << " at " << x << "," << y;
        }
      }
      // Stray bits after a row's last pixel would escape the comparison above, which stops at the
      // width.
      EXPECT_TRUE(fixtures::PaddingIsZero(result.get()));
    }
  }
}

// Random channels stay below 200, so entry 77 at 250 is the one brightest colour and can be told
// apart as the background. Pixels take their values from `indices` alone, which must not be empty
// because its size is a divisor.
Image PalettePicture(const std::vector<int>& indices, int w, int h, std::mt19937& random) {
  Image image(FreeImage_Allocate(w, h, 8, 0, 0, 0));
  RGBQUAD* palette = FreeImage_GetPalette(image.get());
  for (int i = 0; i < 256; ++i) palette[i] = {BYTE(random() % 200), BYTE(random() % 200), BYTE(random() % 200), 0};
  palette[77] = {250, 250, 250, 0};  // the brightest colour
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) fixtures::SetPixel(image.get(), x, y, indices[random() % indices.size()]);
  }
  return image;
}

TEST(AnyAngle, ColourPaletteIndicesAreNeverBlended) {
  std::mt19937 random(5);
  // Spaced widely so that a blend shows up: halfway between 10 and 70 is 40, which is not an
  // allowed index.
  const std::vector<int> indices = {10, 70, 130, 200};
  Image source = PalettePicture(indices, 47, 33, random);
  // Guards the premise: with a grey palette the indices would be brightnesses, and blending them
  // would be right.
  ASSERT_EQ(FreeImage_GetColorType(source.get()), FIC_PALETTE);
  for (double angle : {30.0, -12.0, 100.0, 225.0, 1e-9}) {
    Image result(ZEM_RotateClassic(source.get(), angle));
    ASSERT_TRUE(result);
    std::set<int> seen;
    for (unsigned y = 0; y < FreeImage_GetHeight(result.get()); ++y) {
      for (int v : fixtures::RowValues(result.get(), y)) seen.insert(v);
    }
    std::set<int> allowed(indices.begin(), indices.end());
    allowed.insert(77);
    for (int v : seen) EXPECT_TRUE(allowed.count(v)) << "index " << v << " at angle " << angle;
    // At 1e-9 degrees the picture's edge moves by far less than a pixel, so the corner need not be
    // background.
    if (angle != 1e-9) { EXPECT_EQ(fixtures::PixelAt(result.get(), 0, 0), 77u) << "background is the brightest entry"; }
  }
}

TEST(AnyAngle, EightBitBackgroundIsTheEntryNearestToWhite) {
  for (bool inverted : {false, true}) {
    Image source = Grey(20, 10);
    fixtures::SetGreyPalette(source.get(), inverted);
    for (double angle : {30.0, 100.0}) {
      Image result(ZEM_RotateClassic(source.get(), angle));
      // White is entry 0 in the inverted palette and entry 255 otherwise. The index differs but
      // the colour seen through the palette, checked next, is the same.
      EXPECT_EQ(fixtures::PixelAt(result.get(), 0, 0), inverted ? 0u : 255u);
      EXPECT_EQ(fixtures::ColourAt(result.get(), 0, 0), 0xFFFFFFu);
    }
  }
}

}  // namespace
