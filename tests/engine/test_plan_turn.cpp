// ZEM_PlanTurn against what the turns really make, and the status of every
// call that says why it gave no image.
#include "support/fixtures.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

using fixtures::Image;

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// Plans a turn that is expected to succeed. A failure is reported but does not stop the calling
// test, which goes on with whatever the plan holds, zeros at the start.
ZEM_TurnPlan PlanOf(FIBITMAP* image, double angle, const ZEM_RotateOptions* options = nullptr,
                    ZEM_CropKind crop = ZEM_CROP_NONE) {
  ZEM_TurnPlan plan{};
  EXPECT_EQ(ZEM_PlanTurn(image, angle, options, crop, &plan), ZEM_STATUS_OK);
  return plan;
}

// Within 45 degrees of a quarter turn the shears make a canvas taller than
// wide, of a picture wider than high, exactly when that quarter turn is
// odd; at 45 degrees either way the engine's own split decides.
TEST(PlanTurn, SidesExchangeAfterAnOddQuarterTurn) {
  // The picture is wider than high, so an exchange shows in the canvas: its turned corners span
  // about 35.7 x 35.0 pixels at 44 degrees and about 35.0 x 35.7 at 46.
  Image wide = fixtures::RandomImage(40, 10, 8, 2);
  for (double angle : {-315.0, -271.0, -225.0, -135.0, -90.0, -46.0, -45.0, -44.0, 0.5,   30.0,  44.0,        45.0,
                       46.0,   90.0,   134.0,  135.0,  136.0, 180.0, 226.0, 270.0, 314.0, 316.0, 720.0 + 90.0}) {
    SCOPED_TRACE(angle);
    Image turned(ZEM_RotateClassic(wide.get(), angle));
    ASSERT_TRUE(turned);
    const ZEM_TurnPlan plan = PlanOf(wide.get(), angle);
    // Halfway between quarter turns the two spans are equal, so the canvas cannot tell which side
    // is which. The remainder is exact for these whole angles: -225 gives 225 - 180 = 45 and is
    // passed over.
    if (std::fmod(std::fabs(angle), 90.0) != 45.0) {
      EXPECT_EQ(plan.sidesExchange == 1, FreeImage_GetHeight(turned.get()) > FreeImage_GetWidth(turned.get()));
    }
    // This holds at the halfway angles too, since it compares two fields of the same plan.
    EXPECT_EQ(plan.sidesExchange, plan.quarterTurns % 2);
  }
  // The split is lopsided: -45 still belongs to no quarter turn, while 45 already belongs to the
  // next one, and anything just below 45 does not.
  EXPECT_EQ(PlanOf(wide.get(), -45.0).sidesExchange, 0);
  EXPECT_EQ(PlanOf(wide.get(), 45.0).sidesExchange, 1);
  EXPECT_EQ(PlanOf(wide.get(), 45.0 - 1e-9).sidesExchange, 0);
  EXPECT_EQ(PlanOf(wide.get(), 90.0).quarterTurns, 1);
  // Quarter turns are counted counter-clockwise from 0 to 3, so -90 is 3. An angle between them
  // goes to the nearest: 200 is 2, with 20 degrees left over.
  EXPECT_EQ(PlanOf(wide.get(), -90.0).quarterTurns, 3);
  EXPECT_EQ(PlanOf(wide.get(), 200.0).quarterTurns, 2);
  EXPECT_EQ(PlanOf(wide.get(), 0.0).quarterTurns, 0);
}

// The plan's size, window and memory are those of the turn made, for every
// path, filter and crop.
TEST(PlanTurn, SaysTheSizeWindowAndMemoryOfTheTurnMade) {
  const struct {
    unsigned bpp;
    double angle;
    ZEM_Filter filter;
    ZEM_CropKind crop;
  } cases[] = {
      {24, 30, ZEM_FILTER_CLASSIC, ZEM_CROP_NONE},    {24, 31, ZEM_FILTER_CUBIC, ZEM_CROP_NONE},
      {32, -100, ZEM_FILTER_BEST, ZEM_CROP_NONE},     {1, 100, ZEM_FILTER_LANCZOS3, ZEM_CROP_NONE},
      {8, 90, ZEM_FILTER_CLASSIC, ZEM_CROP_NONE},     {24, 0, ZEM_FILTER_CLASSIC, ZEM_CROP_NONE},
      {24, 12, ZEM_FILTER_CLASSIC, ZEM_CROP_LARGEST}, {24, 12, ZEM_FILTER_CUBIC, ZEM_CROP_LARGEST},
      {8, -77, ZEM_FILTER_CLASSIC, ZEM_CROP_SAME},    {24, 270, ZEM_FILTER_CLASSIC, ZEM_CROP_LARGEST},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bpp << " bits, " << c.angle << " degrees, filter " << c.filter << ", crop "
                                      << c.crop);
    Image source = fixtures::RandomImage(61, 37, c.bpp, 4);
    ZEM_RotateOptions options{};
    options.filter = c.filter;
    const ZEM_TurnPlan plan = PlanOf(source.get(), c.angle, &options, c.crop);
    // The expected path is asked for without the options, so the filter must not change it.
    EXPECT_EQ(plan.path, ZEM_RotationPathFor(source.get(), c.angle));
    ZEM_Window window{};
    if (c.crop != ZEM_CROP_NONE) {
      ASSERT_TRUE(ZEM_CropWindowWith(source.get(), c.angle, &options, c.crop, &window));
      EXPECT_EQ(std::make_tuple(plan.window.width, plan.window.height, plan.window.right, plan.window.down),
                std::make_tuple(window.width, window.height, window.right, window.down));
    }
    // The turn is made with the window the crop call gave, or with none for the whole canvas, so
    // the sizes below are those of a real image and not of a second estimate.
    Image made(ZEM_RotateWindow(source.get(), c.angle, &options, c.crop != ZEM_CROP_NONE ? &window : nullptr));
    ASSERT_TRUE(made);
    EXPECT_EQ(unsigned(plan.width), FreeImage_GetWidth(made.get()));
    EXPECT_EQ(unsigned(plan.height), FreeImage_GetHeight(made.get()));
    const unsigned long long whole = ZEM_RotationBytesWith(source.get(), c.angle, &options);
    if (c.crop == ZEM_CROP_NONE) {
      EXPECT_EQ(plan.width, plan.window.width);
      EXPECT_EQ(plan.bytes, whole);
    } else {
      // A cropped turn has to be planned with strictly more memory than the same turn uncropped,
      // even for the 270-degree case.
      EXPECT_GT(plan.bytes, whole);
    }
  }
}

// Each refusal has its status, the same from every call that can meet it.
TEST(Status, EachRefusalIsNamedByEveryCall) {
  Image colour = fixtures::RandomImage(20, 12, 24, 1);
  Image fourBits = fixtures::RandomImage(20, 12, 4, 1);
  Image complex = fixtures::RandomImage(20, 12, 128, 1, FIT_COMPLEX);
  // One row at 1 bit keeps this extreme width cheap: 2^30 pixels take 128 MiB.
  Image wide(FreeImage_Allocate(1 << 30, 1, 1, 0, 0, 0));  // too wide to shear
  ASSERT_TRUE(wide);
  Image palette = fixtures::RandomImage(20, 12, 8, 1);
  RGBQUAD* entries = FreeImage_GetPalette(palette.get());
  // The first byte alone makes all 256 entries different, and none is white: that byte is 255 only
  // at i = 255, where the second is 0. No entry is given any transparency either.
  for (int i = 0; i < 256; ++i) entries[i] = {BYTE(i), BYTE(255 - i), BYTE(i * 5), 0};
  const ZEM_Colour clear{255, 255, 255, 0};
  ZEM_RotateOptions onClear{};
  // The options hold only a pointer, so the colour has to live as long as they are used.
  onClear.background = &clear;
  const struct {
    FIBITMAP* image;
    double angle;
    const ZEM_RotateOptions* options;
    ZEM_Status status;
  } cases[] = {
      {nullptr, 30, nullptr, ZEM_STATUS_BAD_ARGUMENT},       {fourBits.get(), 30, nullptr, ZEM_STATUS_TYPE},
      {complex.get(), 30, nullptr, ZEM_STATUS_NEEDS_SHEARS}, {colour.get(), kInf, nullptr, ZEM_STATUS_INFINITE},
      {wide.get(), 30, nullptr, ZEM_STATUS_TOO_LARGE},       {palette.get(), 30, &onClear, ZEM_STATUS_NO_CLEAR_ENTRY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    ZEM_TurnPlan plan{};
    EXPECT_EQ(ZEM_PlanTurn(c.image, c.angle, c.options, ZEM_CROP_NONE, &plan), c.status);
    EXPECT_EQ(plan.bytes, 0u);
    // Starting from a real image shows that a refusal sets the result to null and does not merely
    // leave it. The pointer is borrowed, and the colour image still owns the bitmap.
    FIBITMAP* made = colour.get();
    EXPECT_EQ(ZEM_RotateWindowStatus(c.image, c.angle, c.options, nullptr, &made), c.status);
    EXPECT_EQ(made, nullptr);
    ZEM_Rows* rows = nullptr;
    EXPECT_EQ(ZEM_StartRowsStatus(c.image, c.angle, c.options, &rows), c.status);
    EXPECT_EQ(rows, nullptr);
  }
}

TEST(Status, BadArgumentsAndTurnsNotMadeByRows) {
  Image colour = fixtures::RandomImage(20, 12, 24, 1);
  FIBITMAP* made = nullptr;
  // This window holds no pixels.
  const ZEM_Window empty{0, 5, 0, 0};
  EXPECT_EQ(ZEM_RotateWindowStatus(colour.get(), 30, nullptr, &empty, &made), ZEM_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(ZEM_RotateWindowStatus(colour.get(), 30, nullptr, nullptr, nullptr), ZEM_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(ZEM_PlanTurn(colour.get(), 30, nullptr, ZEM_CropKind(7), nullptr), ZEM_STATUS_BAD_ARGUMENT);
  ZEM_TurnPlan plan{};
  // The call above also lacks a place for the plan; here the unknown crop kind is the only fault.
  EXPECT_EQ(ZEM_PlanTurn(colour.get(), 30, nullptr, ZEM_CropKind(7), &plan), ZEM_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(ZEM_OrientStatus(colour.get(), 9, &made), ZEM_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(ZEM_OrientStatus(nullptr, 3, &made), ZEM_STATUS_BAD_ARGUMENT);
  Image fourBits = fixtures::RandomImage(20, 12, 4, 1);
  EXPECT_EQ(ZEM_OrientStatus(fourBits.get(), 3, &made), ZEM_STATUS_TYPE);
  // The pointer has been null since the start, so this one check covers the refused calls above
  // that were given it.
  EXPECT_EQ(made, nullptr);
  ASSERT_EQ(ZEM_OrientStatus(colour.get(), 6, &made), ZEM_STATUS_OK);
  // The image takes over the bitmap and frees it. Orientation 6 exchanges the sides, so 20 x 12
  // becomes 12 wide.
  Image seen(made);
  EXPECT_EQ(FreeImage_GetWidth(seen.get()), 12u);

  ZEM_Rows* rows = nullptr;
  ZEM_RotateOptions cubic{};
  cubic.filter = ZEM_FILTER_CUBIC;
  // The filter alone decides this: the same picture and angle without options can be made by rows
  // just below.
  EXPECT_EQ(ZEM_StartRowsStatus(colour.get(), 30, &cubic, &rows), ZEM_STATUS_NOT_BY_ROWS);
  EXPECT_EQ(rows, nullptr);
  ASSERT_EQ(ZEM_StartRowsStatus(colour.get(), 30, nullptr, &rows), ZEM_STATUS_OK);
  // Rows that were started must be ended, even when none was read.
  ZEM_EndRows(rows);

  // A picture a few pixels across has no window clear of the background.
  Image tiny = fixtures::RandomImage(2, 2, 24, 1);
  // The plan still names its path although the crop is refused, so a caller can tell how the turn
  // itself would be made.
  EXPECT_EQ(ZEM_PlanTurn(tiny.get(), 30, nullptr, ZEM_CROP_LARGEST, &plan), ZEM_STATUS_NO_CLEAR_WINDOW);
  EXPECT_EQ(plan.path, ZEM_ROTATE_SHEARS);
}

}  // namespace
