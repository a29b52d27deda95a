// ZEM_FindSkew on pages drawn at known angles.
#include "zem_rotate.h"

#include "support/fixtures.h"
#include "support/skewed_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using fixtures::Image;

namespace {

const double kSentinel = 1234.5;  // what a failed call must leave alone

double SkewOf(FIBITMAP* page) {
  double angle = kSentinel;
  EXPECT_EQ(ZEM_FindSkew(page, &angle), ZEM_SKEW_FOUND);
  return angle;
}

// A floating-point colour page of an 8-bit grey one: each level / 255 in
// all three samples.
Image AsFloatColour(FIBITMAP* grey) {
  const unsigned width = FreeImage_GetWidth(grey), height = FreeImage_GetHeight(grey);
  Image colour(FreeImage_AllocateT(FIT_RGBF, int(width), int(height), 96, 0, 0, 0));
  for (unsigned y = 0; y < height; ++y) {
    const BYTE* in = FreeImage_GetScanLine(grey, int(y));
    FIRGBF* out = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(colour.get(), int(y)));
    for (unsigned x = 0; x < width; ++x) out[x].red = out[x].green = out[x].blue = in[x] / 255.0f;
  }
  return colour;
}

Image Converted(FIBITMAP* grey, const std::string& form) {
  if (form == "1-bit") return fixtures::AsBilevel(grey);
  if (form == "24-bit") return fixtures::AsColour(grey, 24);
  if (form == "32-bit") return fixtures::AsColour(grey, 32);
  if (form == "palette") return fixtures::AsColourPalette(grey);
  if (form == "uint16") return Image(FreeImage_ConvertToType(grey, FIT_UINT16));
  if (form == "rgb16") return Image(FreeImage_ConvertToType(Image(fixtures::AsColour(grey, 24)).get(), FIT_RGB16));
  if (form == "float") return Image(FreeImage_ConvertToType(grey, FIT_FLOAT));
  if (form == "rgbf") return AsFloatColour(grey);
  if (form == "4-bit") return Image(FreeImage_ConvertTo4Bits(grey));
  return Image(FreeImage_Clone(grey));
}

// Every angle of the working range, both ways, small and large, in the
// three common forms: the answer straightens the page to within 0.05
// degrees. These pages are small (a line is some 500 pixels long); the
// figures for full pages are the benchmark's (bench/skew_accuracy.sh).
TEST(FindSkew, StraighteningAngleOverTheWholeRangeInEveryCommonForm) {
  for (double angle : {0.0, 0.1, -0.35, 2.5, -7.25, 15.0, -30.0, 44.0, -44.0}) {
    Image grey = fixtures::SkewedPage(700, 900, angle);
    for (const char* form : {"grey", "1-bit", "24-bit"}) {
      SCOPED_TRACE(std::string(form) + " at " + std::to_string(angle));
      Image page = Converted(grey.get(), form);
      EXPECT_NEAR(SkewOf(page.get()), -angle, 0.05);
    }
  }
}

// Other depths and types are read as brightness, whatever their bytes
// stand for: a colour palette's indices are not brightness.
TEST(FindSkew, EveryTypeIsReadAsBrightness) {
  Image grey = fixtures::SkewedPage(600, 700, -3.5);
  for (const char* form : {"32-bit", "palette", "uint16", "rgb16", "float", "rgbf", "4-bit"}) {
    SCOPED_TRACE(form);
    Image page = Converted(grey.get(), form);
    ASSERT_TRUE(page);
    EXPECT_NEAR(SkewOf(page.get()), 3.5, 0.05);
  }
}

// Two columns whose lines lie at different heights: lining them up with
// each other would pull the angle off.
TEST(FindSkew, ColumnsWhoseLinesDoNotMeetLeaveTheAngleAlone) {
  for (double angle : {0.4, -6.0}) {
    Image page = fixtures::SkewedPage(900, 800, angle, 2);
    EXPECT_NEAR(SkewOf(page.get()), -angle, 0.05) << angle;
  }
}

// The engine's own turn by the answer levels the page: the two calls
// agree on which way is counter-clockwise.
TEST(FindSkew, TurningByTheAnswerStraightensThePage) {
  Image page = fixtures::SkewedPage(600, 800, 9.0);
  const double angle = SkewOf(page.get());
  Image straight(ZEM_RotateClassic(page.get(), angle));
  ASSERT_TRUE(straight);
  EXPECT_NEAR(SkewOf(straight.get()), 0.0, 0.05);
}

TEST(FindSkew, SamePictureSameAngle) {
  Image page = fixtures::SkewedPage(500, 600, 12.3);
  const double first = SkewOf(page.get());
  EXPECT_EQ(SkewOf(page.get()), first);
}

// Plain paper, with or without a scanner's noise, has no ink; a photo (a
// smooth random field with grain) has ink but no lines. Neither gives an
// angle, and neither touches the caller's.
TEST(FindSkew, BlankPagesAndPhotosGiveNoAngle) {
  std::mt19937 random(25);
  Image paper(FreeImage_Allocate(400, 500, 8));
  fixtures::SetGreyPalette(paper.get(), false);
  Image noisy(FreeImage_Allocate(400, 500, 8));
  fixtures::SetGreyPalette(noisy.get(), false);
  Image photo(FreeImage_Allocate(400, 500, 24));
  std::normal_distribution<double> grain(0, 10);
  for (int y = 0; y < 500; ++y) {
    for (int x = 0; x < 400; ++x) {
      fixtures::SetPixel(paper.get(), x, y, 250);
      fixtures::SetPixel(noisy.get(), x, y, std::uint32_t(std::lround(std::clamp(245 + grain(random), 0.0, 255.0))));
      const double field = 128 + 60 * std::sin(x / 37.0 + std::cos(y / 53.0)) * std::cos(y / 41.0 - x / 97.0);
      const auto level = std::uint32_t(std::lround(std::clamp(field + grain(random), 0.0, 255.0)));
      fixtures::SetPixel(photo.get(), x, y, level | (level << 8) | (level << 16));
    }
  }
  Image white1(FreeImage_Allocate(300, 300, 1));
  fixtures::SetGreyPalette(white1.get(), false);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 300; ++x) fixtures::SetPixel(white1.get(), x, y, 1);
  }
  struct Case {
    const char* name;
    FIBITMAP* page;
    ZEM_SkewResult result;
  } cases[] = {{"plain paper", paper.get(), ZEM_SKEW_NO_INK},
               {"noisy paper", noisy.get(), ZEM_SKEW_NO_INK},
               {"white 1-bit page", white1.get(), ZEM_SKEW_NO_INK},
               {"photo", photo.get(), ZEM_SKEW_NO_LINES}};
  for (const Case& c : cases) {
    double angle = kSentinel;
    EXPECT_EQ(ZEM_FindSkew(c.page, &angle), c.result) << c.name;
    EXPECT_EQ(angle, kSentinel) << c.name;
  }
}

// A complex picture holds no brightness.
TEST(FindSkew, NoPictureOrNoAnswerPlaceIsRefused) {
  double angle = kSentinel;
  EXPECT_EQ(ZEM_FindSkew(nullptr, &angle), ZEM_SKEW_NO_IMAGE);
  Image page = fixtures::SkewedPage(100, 100, 1);
  EXPECT_EQ(ZEM_FindSkew(page.get(), nullptr), ZEM_SKEW_NO_IMAGE);
  Image complex(FreeImage_AllocateT(FIT_COMPLEX, 100, 100));
  EXPECT_EQ(ZEM_FindSkew(complex.get(), &angle), ZEM_SKEW_NO_IMAGE);
  EXPECT_EQ(angle, kSentinel);
}

}  // namespace
