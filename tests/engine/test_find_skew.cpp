// ZEM_FindSkew on pages drawn at known angles.
#include "zem_rotate.h"

#include "skew_lines.h"
#include "support/fixtures.h"
#include "support/skewed_page.h"
#include "text_orientation.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Lines are lines at any angle: past 45 degrees a page is taken for one
// turned by the angle less a quarter turn, with no step at 45 (44.9 and
// 45.1 answer 0.2 degrees apart, modulo a quarter turn).
TEST(FindSkew, PagesPastFortyFiveDegreesAnswerTheAngleLessAQuarterTurn) {
  for (double angle : {45.1, -45.1, 50.0, -60.0, 89.5, -89.5, 120.0}) {
    SCOPED_TRACE(angle);
    Image page = fixtures::SkewedPage(700, 900, angle);
    EXPECT_NEAR(SkewOf(page.get()), std::remainder(-angle, 90.0), 0.05);
  }
}

// A page of ruled lines 8 pixels thick every 60 pixels, `width` x
// `height`, turned `angle` degrees counter-clockwise; each pixel is the
// share of its 4 rows of samples in a line.
Image RuledPage(int width, int height, double angle) {
  Image page(FreeImage_Allocate(width, height, 8));
  fixtures::SetGreyPalette(page.get(), false);
  const double radians = angle * M_PI / 180, c = std::cos(radians), s = std::sin(radians);
  for (int y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(page.get(), y);
    for (int x = 0; x < width; ++x) {
      int cover = 0;
      for (int sub = 0; sub < 4; ++sub) {
        const double X = x + 0.5 - width / 2.0, Y = y + 0.125 + 0.25 * sub - height / 2.0;
        const double across = std::fmod(-X * s + Y * c + 60000.0, 60.0);
        cover += std::fabs(X * c + Y * s) < width * 0.4 && across < 8 ? 1 : 0;
      }
      row[x] = BYTE(255 - 60 * cover);
    }
  }
  return page;
}

// Lines a fixed number of pixels apart are found on a large page as on a
// small one: the coarse grids never grow so coarse that they blur them.
TEST(FindSkew, RuledLinesAreFoundAtEveryPageSize) {
  for (int width : {2000, 6000}) {
    Image page = RuledPage(width, 1500, 0.82);
    EXPECT_NEAR(SkewOf(page.get()), -0.82, 0.02) << width;
  }
}

// Grey text on grey paper, 20 levels apart, is ink; plain paper with a
// scanner's grain of the same spread is not (BlankPagesAndPhotosGiveNoAngle).
TEST(FindSkew, LowContrastPagesAreRead) {
  Image page = fixtures::SkewedPage(700, 800, -4.2);
  for (int y = 0; y < 800; ++y) {
    BYTE* row = FreeImage_GetScanLine(page.get(), y);
    for (int x = 0; x < 700; ++x) row[x] = BYTE(180 + (row[x] - 25) * 20 / 230);
  }
  EXPECT_NEAR(SkewOf(page.get()), 4.2, 0.05);
}

// A photo filling most of the page above three lines of text, turned with
// them: the photo's texture is left out, and the few lines give the angle.
TEST(FindSkew, AFewLinesBesideAPhotoGiveTheAngle) {
  const double angle = 3.0, radians = angle * M_PI / 180;
  Image page = fixtures::SkewedPage(800, 1000, angle);
  std::mt19937 random(7);
  std::normal_distribution<double> grain(0, 12);
  for (int y = 0; y < 1000; ++y) {
    BYTE* row = FreeImage_GetScanLine(page.get(), y);
    for (int x = 0; x < 800; ++x) {
      // Where the pixel lies on the upright page, in pixels from its centre.
      const double X = x - 400.0, Y = y - 500.0;
      const double u = X * std::cos(radians) + Y * std::sin(radians),
                   v = -X * std::sin(radians) + Y * std::cos(radians);
      if (std::fabs(u) > 380 || v < -335 || v > 460) continue;  // all but the bottom three lines
      const double field = 128 + 127 * std::sin(u / 90.0 + std::cos(v / 130.0)) * std::cos(v / 110.0 - u / 230.0);
      row[x] = BYTE(std::lround(std::clamp(field + grain(random), 0.0, 255.0)));
    }
  }
  for (const char* form : {"grey", "1-bit"}) {
    Image converted = Converted(page.get(), form);
    EXPECT_NEAR(SkewOf(converted.get()), -angle, 0.05) << form;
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
// smooth random field with grain, in grey or at 1 bit) has ink but no
// lines, not even along the rows and columns of the picture that holds it. Neither gives an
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
  // A scanned photo at 1 bit: a smooth random field (bilinear between 6 x 5
  // random levels) with grain, thresholded at half grey.
  const int photoWidth = 800, photoHeight = 1100;
  std::uniform_real_distribution<double> level(0, 255);
  double knots[5][6];
  for (auto& knotRow : knots) {
    for (double& knot : knotRow) knot = level(random);
  }
  Image photo1(FreeImage_Allocate(photoWidth, photoHeight, 1));
  fixtures::SetGreyPalette(photo1.get(), false);
  std::normal_distribution<double> fine(0, 12);
  for (int y = 0; y < photoHeight; ++y) {
    const double v = 4.0 * y / (photoHeight - 1);
    const int j = std::min(3, int(v));
    for (int x = 0; x < photoWidth; ++x) {
      const double u = 5.0 * x / (photoWidth - 1);
      const int i = std::min(4, int(u));
      const double a = u - i, b = v - j;
      const double field = (knots[j][i] * (1 - a) + knots[j][i + 1] * a) * (1 - b) +
                           (knots[j + 1][i] * (1 - a) + knots[j + 1][i + 1] * a) * b;
      fixtures::SetPixel(photo1.get(), x, y, field + fine(random) >= 128 ? 1 : 0);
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
               {"photo", photo.get(), ZEM_SKEW_NO_LINES},
               {"1-bit photo", photo1.get(), ZEM_SKEW_NO_LINES}};
  for (const Case& c : cases) {
    double angle = kSentinel;
    EXPECT_EQ(ZEM_FindSkew(c.page, &angle), c.result) << c.name;
    EXPECT_EQ(angle, kSentinel) << c.name;
  }
}

// Which way is up, on a page of text with ascenders turned by each
// quarter turn plus a little, in one and two columns and at 1 bit: the
// turn that makes it upright again, with ZEM_FindSkew's angle, bit for
// bit, and its confidence.
TEST(FindSkewAndOrientation, TheQuarterTurnThatMakesTheTextUpright) {
  for (int columns : {1, 2}) {
    Image upright = fixtures::SkewedPage(800, 1000, 2.5, columns, true);
    for (int turn : {0, 90, 180, 270}) {
      Image turned(turn == 0 ? FreeImage_Clone(upright.get()) : ZEM_RotateClassic(upright.get(), turn));
      for (const char* form : {"grey", "1-bit"}) {
        SCOPED_TRACE(std::string(form) + " turned " + std::to_string(turn) + " in columns: " + std::to_string(columns));
        Image page = Converted(turned.get(), form);
        ZEM_PageFinding finding{kSentinel, 0, 1};
        ASSERT_EQ(ZEM_FindSkewAndOrientation(page.get(), &finding), ZEM_SKEW_FOUND);
        EXPECT_EQ(finding.quarter_turn, (360 - turn) % 360);
        EXPECT_EQ(finding.angle, SkewOf(page.get()));
        EXPECT_NEAR(finding.angle, -2.5, 0.05);
        EXPECT_GT(finding.confidence, 5);
      }
    }
  }
}

// A small table: six rows of short words in three cells each, between
// rules. Few rows lean clearly on their own; their ink above and below
// them, summed, still tells which way is up.
TEST(FindSkewAndOrientation, AFewRowsOfATableTellWhichWayIsUp) {
  Image upright = fixtures::SkewedPage(800, 1000, 0, 1, true);
  // The page's lines have their gaps at rows 486 + 22 k: six rows of
  // cells 140 pixels wide between rules at 486 to 618, the rest paper.
  for (int y = 0; y < 1000; ++y) {
    BYTE* row = FreeImage_GetScanLine(upright.get(), y);
    for (int x = 0; x < 800; ++x) {
      const bool inTable = y > 486 && y < 618 && x >= 100 && x < 700;
      if (!inTable || (x - 100) % 200 >= 140) row[x] = 255;
      if (inTable && (x - 100) % 200 == 170) row[x] = 0;
    }
    if (y >= 486 && y <= 618 && (y - 486) % 22 == 0) std::fill_n(row + 100, 600, BYTE(0));
  }
  for (int turn : {0, 90, 180, 270}) {
    SCOPED_TRACE(turn);
    Image page(turn == 0 ? FreeImage_Clone(upright.get()) : ZEM_RotateClassic(upright.get(), turn));
    ZEM_PageFinding finding{kSentinel, 0, 1};
    ASSERT_EQ(ZEM_FindSkewAndOrientation(page.get(), &finding), ZEM_SKEW_FOUND);
    EXPECT_EQ(finding.quarter_turn, (360 - turn) % 360);
  }
}

// Lines given a little off their direction (as the skew finder may find
// them on a page of two columns it could not part) blur the edges of a
// wide page's lines, which the leans are read from: the direction is
// sharpened first.
TEST(FindSkewAndOrientation, LinesALittleOffTheirDirectionAreSharpenedFirst) {
  Image upright = fixtures::SkewedPage(1600, 2000, 2.5, 1, true);
  for (int turn : {0, 90, 180, 270}) {
    Image page(turn == 0 ? FreeImage_Clone(upright.get()) : ZEM_RotateClassic(upright.get(), turn));
    zem::PageLines found;
    ASSERT_EQ(zem::FindLines(page.get(), found), ZEM_SKEW_FOUND);
    for (double off : {-0.3, 0.3}) {
      SCOPED_TRACE("turned " + std::to_string(turn) + ", off by " + std::to_string(off));
      EXPECT_EQ(zem::UprightTurn(found.fineInk, found.lines + off, found.angle - off), (360 - turn) % 360);
    }
  }
}

// Lines that look the same both ways up (bars without ascenders) and a
// page of a few words never get a guess; a page without lines is no
// finding at all, and the caller's is left alone.
TEST(FindSkewAndOrientation, UnsureRatherThanAGuess) {
  Image bars = fixtures::SkewedPage(800, 1000, -1.5);
  ZEM_PageFinding finding{kSentinel, 0, 1};
  ASSERT_EQ(ZEM_FindSkewAndOrientation(bars.get(), &finding), ZEM_SKEW_FOUND);
  EXPECT_EQ(finding.quarter_turn, ZEM_ORIENTATION_UNSURE);
  Image sparse = fixtures::SkewedPage(800, 1000, -1.5, 1, true);
  for (int y = 0; y < 1000; ++y) {  // one line of a few words left
    BYTE* row = FreeImage_GetScanLine(sparse.get(), y);
    if (y < 800 || y > 830) std::fill_n(row, 800, BYTE(255));
    std::fill_n(row + 300, 500, BYTE(255));
  }
  finding = ZEM_PageFinding{kSentinel, 0, 1};
  if (ZEM_FindSkewAndOrientation(sparse.get(), &finding) == ZEM_SKEW_FOUND) {
    EXPECT_EQ(finding.quarter_turn, ZEM_ORIENTATION_UNSURE);
  }
  Image blank(FreeImage_Allocate(300, 300, 8));
  fixtures::SetGreyPalette(blank.get(), false);
  std::fill_n(FreeImage_GetBits(blank.get()), FreeImage_GetPitch(blank.get()) * 300, BYTE(250));
  finding = ZEM_PageFinding{kSentinel, 0, 7};
  EXPECT_EQ(ZEM_FindSkewAndOrientation(blank.get(), &finding), ZEM_SKEW_NO_INK);
  EXPECT_EQ(finding.angle, kSentinel);
  EXPECT_EQ(finding.quarter_turn, 7);
  EXPECT_EQ(ZEM_FindSkewAndOrientation(bars.get(), nullptr), ZEM_SKEW_NO_IMAGE);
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
