// Whole quarter turns through the public call: exact pixel moves, checked
// against a per-pixel model, for every depth and awkward sizes.
#include "exact_turns.h"
#include "support/fixtures.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

using fixtures::Image;

namespace {

struct Size {
  int width, height;
};

// Odd widths end a 1-bit row in the middle of a byte: 13 pixels fill one byte and five bits of the
// next. At 64 pixels such a row fills its 8 bytes exactly and has no padding.
const Size kSizes[] = {{1, 1}, {2, 1}, {13, 7}, {64, 64}, {70, 67}, {65, 130}, {9, 17}};
const unsigned kDepths[] = {1, 8, 24, 32};

// User angles that are whole quarter turns, and how many counter-clockwise.
const std::pair<double, int> kQuarterAngles[] = {{90, 1},   {-90, 3}, {180, 2},  {-180, 2},    {270, 3},
                                                 {-270, 1}, {450, 1}, {-630, 1}, {1e6 * 90, 0}};

// Walks the result and asks for the source pixel behind each position, so a pixel that is missing,
// doubled or misplaced shows up. A failed ASSERT leaves only this helper; the calling test carries
// on.
void ExpectTurnedBy(FIBITMAP* source, FIBITMAP* result, int quarterTurns) {
  const int w = FreeImage_GetWidth(source), h = FreeImage_GetHeight(source);
  const bool swapped = quarterTurns % 2 != 0;
  // The sizes come first because the pixel loop maps result positions into a w by h source; with a
  // wrong size it could look outside the picture.
  ASSERT_EQ(FreeImage_GetWidth(result), unsigned(swapped ? h : w));
  ASSERT_EQ(FreeImage_GetHeight(result), unsigned(swapped ? w : h));
  ASSERT_EQ(FreeImage_GetBPP(result), FreeImage_GetBPP(source));
  for (int yr = 0; yr < int(FreeImage_GetHeight(result)); ++yr) {
    for (int xr = 0; xr < int(FreeImage_GetWidth(result)); ++xr) {
      int x, y;
      fixtures::QuarterTurnSource(quarterTurns, w, h, xr, yr, x, y);
      ASSERT_EQ(fixtures::PixelAt(result, xr, yr), fixtures::PixelAt(source, x, y))
          << "result pixel " << xr << "," << yr;
    }
  }
}

class QuarterTurns : public ::testing::TestWithParam<std::tuple<unsigned, Size>> {};

TEST_P(QuarterTurns, MovePixelsExactlyAndZeroThePadding) {
  const auto [bpp, size] = GetParam();
  Image source = fixtures::RandomImage(size.width, size.height, bpp, 7u * bpp + size.width);
  // The two resolutions differ so that a result which forgets to swap them on its side can be told
  // from one that does.
  FreeImage_SetDotsPerMeterX(source.get(), 3780);
  FreeImage_SetDotsPerMeterY(source.get(), 1234);
  const auto before = fixtures::AllBytes(source.get());

  // Angles beyond a full turn wrap: -630 + 720 = 90 is one turn, and 90,000,000 degrees is 250,000
  // full circles, so none.
  for (const auto& [angle, turns] : kQuarterAngles) {
    SCOPED_TRACE(angle);
    Image result(ZEM_RotateClassic(source.get(), angle));
    ASSERT_TRUE(result);
    ExpectTurnedBy(source.get(), result.get(), turns);
    if (turns != 0) { EXPECT_TRUE(fixtures::PaddingIsZero(result.get())); }
    // On its side, the horizontal resolution is the source's vertical.
    const bool sideways = turns % 2 == 1;
    EXPECT_EQ(FreeImage_GetDotsPerMeterX(result.get()), sideways ? 1234u : 3780u);
    EXPECT_EQ(FreeImage_GetDotsPerMeterY(result.get()), sideways ? 3780u : 1234u);
  }
  EXPECT_EQ(fixtures::AllBytes(source.get()), before) << "the input was changed";
}

INSTANTIATE_TEST_SUITE_P(DepthsAndSizes, QuarterTurns,
                         ::testing::Combine(::testing::ValuesIn(kDepths), ::testing::ValuesIn(kSizes)));

TEST(QuarterTurns, FourTurnsGiveTheIdenticalImage) {
  for (unsigned bpp : kDepths) {
    Image image = fixtures::RandomImage(37, 21, bpp, bpp);
    Image turned(FreeImage_Clone(image.get()));
    // Each turn reads the image it is about to replace: reset lets go of the old one only after
    // the call has returned the new one. The size goes 37 x 21, 21 x 37 and back, twice.
    for (int i = 0; i < 4; ++i) turned.reset(ZEM_RotateClassic(turned.get(), 90));
    ExpectTurnedBy(image.get(), turned.get(), 0);
  }
}

TEST(QuarterTurns, TwoPixelRowLandsWhereTheTableSays) {
  Image row = fixtures::Row8({10, 20});  // A = 10 on the left, B = 20 on the right
  Image clockwise(zem::TurnExactly(row.get(), 1));
  // FreeImage keeps the bottom row first, so the column reads upwards: 20 below, 10 above.
  EXPECT_EQ(fixtures::ColumnValues(clockwise.get(), 0), (std::vector<int>{20, 10}));  // A on top
  Image counter(zem::TurnExactly(row.get(), 3));
  EXPECT_EQ(fixtures::ColumnValues(counter.get(), 0), (std::vector<int>{10, 20}));  // B on top
  Image half(zem::TurnExactly(row.get(), 2));
  EXPECT_EQ(fixtures::RowValues(half.get(), 0), (std::vector<int>{20, 10}));
}

}  // namespace
