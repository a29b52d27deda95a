// The public entry: refusals, copies, angle reduction, palettes.
#include "exact_turns.h"
#include "rotate_shears.h"
#include "support/fixtures.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using fixtures::Image;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Size and depth are compared before the bytes, so two pictures of different shape are unequal
// without their pixels being read. The tests that care about palette, resolution or colour profile
// check those separately.
bool SameBytes(FIBITMAP* a, FIBITMAP* b) {
  return FreeImage_GetWidth(a) == FreeImage_GetWidth(b) && FreeImage_GetHeight(a) == FreeImage_GetHeight(b) &&
         FreeImage_GetBPP(a) == FreeImage_GetBPP(b) && fixtures::AllBytes(a) == fixtures::AllBytes(b);
}

TEST(Entry, NoImageGivesNoImage) { EXPECT_EQ(ZEM_RotateClassic(nullptr, 30), nullptr); }

// The 4-bit and 16-bit pictures, refused at other angles, are copied here. NaN has to be
// recognised on its own, since it compares unequal to everything, while -0.0 equals 0.
TEST(Entry, ZeroOrNaNGivesACopyForAnyDepth) {
  for (unsigned bpp : {1u, 4u, 8u, 16u, 24u, 32u}) {
    Image source = fixtures::RandomImage(9, 4, bpp, bpp);
    for (double angle : {0.0, -0.0, kNaN}) {
      Image copy(ZEM_RotateClassic(source.get(), angle));
      ASSERT_TRUE(copy);
      EXPECT_NE(copy.get(), source.get());
      EXPECT_TRUE(SameBytes(copy.get(), source.get()));
    }
  }
}

TEST(Entry, OtherDepthsAndInfiniteAnglesGiveNoImage) {
  for (unsigned bpp : {4u, 16u}) {
    Image source = fixtures::RandomImage(9, 4, bpp, bpp);
    // 360 and -720 come to no turn at all, yet these depths are still refused: only a literal zero
    // or NaN copies them.
    for (double angle : {30.0, 90.0, 360.0, -720.0}) EXPECT_EQ(ZEM_RotateClassic(source.get(), angle), nullptr);
  }
  Image source = fixtures::RandomImage(9, 4, 24, 1);
  // Infinity is told apart from NaN: it gives no picture even at a depth that can be turned.
  EXPECT_EQ(ZEM_RotateClassic(source.get(), kInf), nullptr);
  EXPECT_EQ(ZEM_RotateClassic(source.get(), -kInf), nullptr);
}

TEST(Entry, WholeTurnsGiveACopyWithPaletteAndResolution) {
  Image source = fixtures::RandomImage(9, 4, 8, 5);
  FreeImage_GetPalette(source.get())[3].rgbRed = 99;
  FreeImage_SetDotsPerMeterX(source.get(), 11);
  for (double angle : {360.0, -720.0, 3600.0}) {
    Image copy(ZEM_RotateClassic(source.get(), angle));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(SameBytes(copy.get(), source.get()));
    EXPECT_EQ(FreeImage_GetPalette(copy.get())[3].rgbRed, 99);
    EXPECT_EQ(FreeImage_GetDotsPerMeterX(copy.get()), 11u);
  }
}

TEST(Entry, HugeAnglesAreReducedWithoutLooping) {
  Image source = fixtures::RandomImage(6, 5, 24, 2);
  // Doubles near 1e300 lie far more than 360 apart, so taking away 360 repeatedly would never
  // change the value. Near 1e17 they are 16 apart, so 1e17 + 30 is really 1e17 + 32.
  for (double angle : {1e300, -1e300, 1e17 + 30}) {
    Image result(ZEM_RotateClassic(source.get(), angle));
    EXPECT_TRUE(result) << angle;
  }
}

// The public call must pick the quarter turn and residual that the
// reduction table gives: compare with the steps made by hand.
TEST(Entry, ReductionPicksTheQuarterTurnAndResidual) {
  struct Case {
    double userAngle;
    int quarterTurns;  // clockwise
    double residual;
  };
  // In each row quarterTurns * 90 + residual equals -userAngle modulo 360, both parts being
  // clockwise. For 100 that is 270 - 10 = 260, and for 1000 it is 90 - 10 = 80. 45 takes three
  // quarter turns and +45, while 44 takes none and 316. In the last row 360 - 2^-46 rounds to 360,
  // because doubles just below 360 are 2^-44 apart, and it still goes through the shears.
  const Case cases[] = {
      {30, 0, 330},  {-30, 0, 30},   {45, 3, 45},   {-45, 0, 45},  {44, 0, 316},  {46, 3, 44},
      {100, 3, -10}, {1000, 1, -10}, {-135, 1, 45}, {-225, 2, 45}, {-315, 3, 45}, {std::ldexp(1.0, -46), 0, 360},
  };
  Image source = fixtures::RandomImage(23, 11, 24, 9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.userAngle);
    Image expected;
    // The order matters: the exact turn comes first and the shears work on its result, which must
    // stay alive until they have read it.
    if (c.quarterTurns) {
      Image turned(zem::TurnExactly(source.get(), c.quarterTurns));
      expected.reset(zem::RotateByShears(turned.get(), c.residual));
    } else {
      expected.reset(zem::RotateByShears(source.get(), c.residual));
    }
    Image result(ZEM_RotateClassic(source.get(), c.userAngle));
    ASSERT_TRUE(result);
    EXPECT_TRUE(SameBytes(result.get(), expected.get()));
  }
}

TEST(Entry, EightBitResultKeepsTheWholePalette) {
  Image source = fixtures::RandomImage(10, 7, 8, 4);
  RGBQUAD* palette = FreeImage_GetPalette(source.get());
  // The fourth byte varies too, so comparing all 1024 bytes also shows that the reserved bytes
  // survive.
  for (int i = 0; i < 256; ++i) palette[i] = {BYTE(i * 7), BYTE(i * 3), BYTE(255 - i), BYTE(i)};
  for (double angle : {90.0, 30.0, 100.0}) {
    Image result(ZEM_RotateClassic(source.get(), angle));
    ASSERT_TRUE(result);
    EXPECT_EQ(std::memcmp(FreeImage_GetPalette(result.get()), palette, 256 * sizeof(RGBQUAD)), 0);
  }
}

TEST(Entry, OneBitResultKeepsTheBlackWhiteOrderOrTheTwoColours) {
  for (int kind = 0; kind < 3; ++kind) {
    Image source = fixtures::RandomImage(13, 6, 1, 8);
    RGBQUAD* palette = FreeImage_GetPalette(source.get());
    if (kind == 1) fixtures::SetGreyPalette(source.get(), true);
    if (kind == 2) {
      palette[0] = {10, 200, 30, 0};
      palette[1] = {250, 40, 5, 0};
    }
    // Read only after the palette is set, because FreeImage derives a 1-bit picture's colour type
    // from its two entries.
    const FREE_IMAGE_COLOR_TYPE colourType = FreeImage_GetColorType(source.get());
    for (double angle : {90.0, 180.0, -90.0, 360.0, 30.0}) {
      SCOPED_TRACE(angle);
      Image result(ZEM_RotateClassic(source.get(), angle));
      ASSERT_TRUE(result);
      EXPECT_EQ(FreeImage_GetColorType(result.get()), colourType);
      EXPECT_EQ(std::memcmp(FreeImage_GetPalette(result.get()), palette, 2 * sizeof(RGBQUAD)), 0);
    }
    // Quarter turns show the source's picture colour for colour.
    Image turned(ZEM_RotateClassic(source.get(), 90));
    // With H = 6, the result's (0, 0) comes from x = 0, y = 6 - 1 - 0 = 5.
    EXPECT_EQ(fixtures::ColourAt(turned.get(), 0, 0),
              fixtures::ColourAt(source.get(), 0, 5));  // (x', y') <- (y', H - 1 - x')
  }
}

TEST(Entry, ResultKeepsTheColourProfile) {
  BYTE profile[132];
  for (int i = 0; i < 132; ++i) profile[i] = BYTE(i * 7);
  for (unsigned bpp : {1u, 8u, 24u, 32u}) {
    Image source = fixtures::RandomImage(9, 5, bpp, 2);
    FreeImage_CreateICCProfile(source.get(), profile, sizeof profile);
    // These angles cover a copy, quarter turns, the shears alone, and a quarter turn followed by
    // shears: -100 is 90 + 10 clockwise.
    for (double angle : {360.0, 90.0, 180.0, 30.0, -100.0}) {
      Image result(ZEM_RotateClassic(source.get(), angle));
      ASSERT_TRUE(result);
      const FIICCPROFILE* kept = FreeImage_GetICCProfile(result.get());
      // The size must match before the bytes are compared, or memcmp could read past a shorter
      // profile.
      ASSERT_EQ(kept->size, sizeof profile) << bpp << " bits at " << angle;
      EXPECT_EQ(std::memcmp(kept->data, profile, sizeof profile), 0);
    }
  }
}

TEST(Entry, TwoCallsGiveIndependentEqualResults) {
  Image source = fixtures::RandomImage(31, 17, 32, 12);
  Image a(ZEM_RotateClassic(source.get(), 17.5));
  Image b(ZEM_RotateClassic(source.get(), 17.5));
  ASSERT_TRUE(a && b);
  // Both results are still alive here, so different addresses mean separate pixel storage.
  EXPECT_NE(FreeImage_GetBits(a.get()), FreeImage_GetBits(b.get()));
  EXPECT_TRUE(SameBytes(a.get(), b.get()));
}

}  // namespace
