// --find-skew, --deskew and --crop, run as a real process on pages drawn
// askew.
#include "support/fixtures.h"
#include "support/program_folder.h"
#include "support/skewed_page.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using fixtures::Image;

namespace {

class CliSkew : public ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    Image page = fixtures::SkewedPage(600, 700, 6.5);
    Save(page.get(), FIF_PNG, "page.png");
    Image blank(FreeImage_Allocate(200, 200, 8));
    fixtures::SetGreyPalette(blank.get(), false);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 200; ++x) fixtures::SetPixel(blank.get(), x, y, 250);
    }
    Save(blank.get(), FIF_PNG, "blank.png");
  }

  // The skew of a picture in the folder, as the engine finds it.
  double SkewOfFile(const std::string& name) {
    Image picture(FreeImage_Load(FreeImage_GetFileType(Path(name).c_str()), Path(name).c_str()));
    double angle = 1000;
    EXPECT_EQ(ZEM_FindSkew(picture.get(), &angle), ZEM_SKEW_FOUND) << name;
    return angle;
  }
};

// The angle alone, four decimals, on standard output; nothing written.
TEST_F(CliSkew, FindSkewPrintsTheStraighteningAngleAndWritesNothing) {
  const Outcome run = Zem({"--find-skew", "page.png"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(run.out.size(), std::string("-6.5000\n").size()) << run.out;
  EXPECT_NEAR(std::atof(run.out.c_str()), -6.5, 0.05);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"blank.png", "page.png"}));
}

// No skew is never a silent zero: one line naming the file, status 1, and
// standard output stays empty.
TEST_F(CliSkew, APageWithoutLinesFailsWithOneLine) {
  const Outcome run = Zem({"--find-skew", "blank.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "zem_rot: blank.png: no skew found: the page is blank\n");
  const Outcome deskew = Zem({"--deskew", "blank.png"});
  EXPECT_EQ(deskew.status, 1);
  EXPECT_EQ(deskew.err, "zem_rot: blank.png: no skew found: the page is blank\n");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"blank.png", "page.png"}));
}

// --deskew turns by the skew, with -o and an angle of its own added after
// straightening; the angle line tells the whole turn.
TEST_F(CliSkew, DeskewTurnsByTheSkewPlusTheAngleGiven) {
  const Outcome straight = Zem({"--deskew", "page.png"});
  ASSERT_EQ(straight.status, 0) << straight.err;
  EXPECT_EQ(straight.out, "Using ZEM_RotateClassic, angle = -6.50\n");
  EXPECT_NEAR(SkewOfFile("rotated.tif"), 0.0, 0.05);

  const Outcome turned = Zem({"--deskew", "-o", "turned.png", "page.png", "10"});
  ASSERT_EQ(turned.status, 0) << turned.err;
  EXPECT_EQ(turned.out, "Using ZEM_RotateClassic, angle = 3.50\n");
  EXPECT_NEAR(SkewOfFile("turned.png"), -10.0, 0.05);
}

// --verbose adds how sure the angle is, the engine's confidence with one
// decimal, as a second column.
TEST_F(CliSkew, VerboseFindSkewPrintsHowSureTheAngleIs) {
  Image picture(FreeImage_Load(FIF_PNG, Path("page.png").c_str()));
  ZEM_PageFinding finding{};
  ASSERT_EQ(ZEM_FindSkewAndOrientation(picture.get(), &finding), ZEM_SKEW_FOUND);
  char expected[64];
  std::snprintf(expected, sizeof expected, "%.4f %.1f\n", finding.angle, finding.confidence);
  const Outcome run = Zem({"--find-skew", "--verbose", "page.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, expected);
  EXPECT_GE(finding.confidence, 10);
}

// --find-orientation prints the quarter turn that makes the text upright
// (or "unsure", on a page of bars that look the same both ways up), and
// --deskew --orient turns by it with the skew: the result's text is
// upright and level. Where up is unsure, the page is straightened alone,
// with a warning.
TEST_F(CliSkew, FindOrientationAndDeskewOrient) {
  Image upright = fixtures::SkewedPage(600, 800, 3.0, 1, true);
  Image sideways(ZEM_RotateClassic(upright.get(), 90));
  Save(sideways.get(), FIF_PNG, "sideways.png");
  const Outcome found = Zem({"--find-orientation", "sideways.png"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out, "270\n");
  EXPECT_EQ(Zem({"--find-orientation", "page.png"}).out, "unsure\n");

  const Outcome turned = Zem({"--deskew", "--orient", "-o", "upright.png", "sideways.png"});
  ASSERT_EQ(turned.status, 0) << turned.err;
  Image result(FreeImage_Load(FIF_PNG, Path("upright.png").c_str()));
  ZEM_PageFinding finding{};
  ASSERT_EQ(ZEM_FindSkewAndOrientation(result.get(), &finding), ZEM_SKEW_FOUND);
  EXPECT_EQ(finding.quarter_turn, 0);
  EXPECT_NEAR(finding.angle, 0.0, 0.05);

  const Outcome unsure = Zem({"--deskew", "--orient", "-o", "bars.png", "page.png"});
  ASSERT_EQ(unsure.status, 0) << unsure.err;
  EXPECT_EQ(unsure.out, "Using ZEM_RotateClassic, angle = -6.50\n");
  EXPECT_EQ(unsure.err, "zem_rot: page.png: warning: which way is up is unsure; turned by the skew alone\n");
}

// --crop keeps the window the engine gives for the picture and angle.
TEST_F(CliSkew, CropKeepsTheLargestClearRectangleOrThePicturesSize) {
  Image page(FreeImage_Load(FIF_PNG, Path("page.png").c_str()));
  ZEM_Window largest{};
  ASSERT_EQ(ZEM_CropWindowFor(page.get(), 10, ZEM_CROP_LARGEST, &largest), 1);
  const Outcome cropped = Zem({"--crop=largest", "-o", "largest.png", "page.png", "10"});
  ASSERT_EQ(cropped.status, 0) << cropped.err;
  Image result(FreeImage_Load(FIF_PNG, Path("largest.png").c_str()));
  EXPECT_EQ(int(FreeImage_GetWidth(result.get())), largest.width);
  EXPECT_EQ(int(FreeImage_GetHeight(result.get())), largest.height);

  // With a filter, the window of the filter's turn.
  ZEM_RotateOptions best{};
  best.filter = ZEM_FILTER_BEST;
  ASSERT_EQ(ZEM_CropWindowWith(page.get(), 10, &best, ZEM_CROP_LARGEST, &largest), 1);
  const Outcome filtered = Zem({"--crop=largest", "--filter=best", "-o", "best.png", "page.png", "10"});
  ASSERT_EQ(filtered.status, 0) << filtered.err;
  Image sharp(FreeImage_Load(FIF_PNG, Path("best.png").c_str()));
  EXPECT_EQ(int(FreeImage_GetWidth(sharp.get())), largest.width);
  EXPECT_EQ(int(FreeImage_GetHeight(sharp.get())), largest.height);

  const Outcome same = Zem({"--deskew", "--crop=same", "-o", "same.png", "page.png"});
  ASSERT_EQ(same.status, 0) << same.err;
  Image kept(FreeImage_Load(FIF_PNG, Path("same.png").c_str()));
  EXPECT_EQ(FreeImage_GetWidth(kept.get()), 600u);
  EXPECT_EQ(FreeImage_GetHeight(kept.get()), 700u);
}

// A picture too small to keep any pixel clear of the corners has no
// largest window: the run fails and writes nothing.
TEST_F(CliSkew, CropOfAPictureWithNothingClearFails) {
  Image tiny(FreeImage_Allocate(2, 2, 24));
  Save(tiny.get(), FIF_PNG, "tiny.png");
  const Outcome run = Zem({"--crop=largest", "-o", "out.png", "tiny.png", "30"});
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.err,
            "zem_rot: tiny.png: no pixel of the rotated 2 x 2 picture is clear of the background for --crop=largest "
            "at this angle; leave out --crop, or give a larger picture\n");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"blank.png", "page.png", "tiny.png"}));
}

TEST_F(CliSkew, OperandsThatDoNotFitAreAUsageError) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--find-skew", "page.png", "5"},
                                               std::vector<std::string>{"--deskew", "page.png", "5", "6"},
                                               std::vector<std::string>{"--find-skew", "-o", "x.png"}}) {
    const Outcome run = Zem(args);
    EXPECT_EQ(run.status, 255) << args[0];
  }
  EXPECT_EQ(Listing(), (std::vector<std::string>{"blank.png", "page.png"}));
}

}  // namespace
