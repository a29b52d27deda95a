// Row shears of the last pass: worked rows of bytes, and grey levels
// thresholded to 1 bit.
#include "background.h"
#include "engine/engine_shears.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using fixtures::Image;

namespace {

Image Blank(int width, unsigned bpp, BYTE fill) { return fixtures::Filled(width, 1, bpp, fill); }

std::vector<int> Sheared(FIBITMAP* source, int width, unsigned bpp, int offset, int weight, int background) {
  Image destination = Blank(width, bpp, 0);
  engine_shears::ShearRow(source, destination.get(), 0, offset, weight, zem::Background(background));
  return fixtures::RowValues(destination.get(), 0);
}

struct EightBitCase {
  std::vector<int> source;
  int width, offset, weight, background;
  std::vector<int> expected;
};

TEST(ShearRow, EightBitRows) {
  const std::vector<int> ramp = {10, 20, 30, 40, 50};
  const EightBitCase cases[] = {
      // Both ends of the run blend with the background: pixel 3 holds 10
      // blended with 255, pixel 8 the background blended with 50.
      {ramp, 12, 3, 128, 255, {255, 255, 255, 132, 15, 25, 35, 45, 153, 255, 255, 255}},
      // Pixels falling off the left still feed the carry; no fill on the left.
      {ramp, 6, -2, 128, 255, {25, 35, 45, 153, 255, 255}},
      {{10, 20, 30}, 6, 1, 1, 255, {255, 10, 20, 30, 255, 255}},    // weight 1 copies every pixel
      {{255, 255, 255}, 5, 0, 255, 7, {7, 255, 255, 255, 7}},       // never above 255
      {{10, 20, 30}, 6, 1, 256, 255, {255, 10, 20, 30, 255, 255}},  // 256 acts as 0
      {{100, 200}, 4, 0, 300, 255, {126, 183, 246, 255}},           // 300 acts as 44
      // The run reaches past the right edge: dropped, no edge pixel.
      {ramp, 4, 2, 128, 255, {255, 255, 132, 15}},
      {{10, 20, 30}, 4, 1, 1, 255, {255, 10, 20, 30}},  // xEnd == width
      {ramp, 4, -5, 128, 9, {30, 9, 9, 9}},             // only the last pixel's share lands
      {ramp, 4, 3, 128, 100, {100, 100, 100, 55}},      // only the first pixel lands
  };
  for (const auto& c : cases) {
    Image source = fixtures::Row8(c.source);
    EXPECT_EQ(Sheared(source.get(), c.width, 8, c.offset, c.weight, c.background), c.expected)
        << "offset " << c.offset << " weight " << c.weight;
  }
}

TEST(ShearRow, TwentyFourBitBytesBlendOnTheirOwn) {
  Image source = Blank(2, 24, 0);
  BYTE* row = FreeImage_GetBits(source.get());
  const BYTE pixels[] = {100, 0, 255, 50, 200, 255};
  std::memcpy(row, pixels, sizeof pixels);
  Image destination = Blank(4, 24, 0);
  engine_shears::ShearRow(source.get(), destination.get(), 0, 1, 128, zem::Background(255));
  const std::vector<std::vector<int>> expected = {{255, 255, 255}, {177, 127, 255}, {75, 100, 255}, {153, 228, 255}};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(fixtures::BytesAt(destination.get(), x, 0), expected[x]) << x;
}

// A two-colour palette whose entry 0 is the lighter reads bit 0 as light.
TEST(ShearRow, OneBitLightColourFollowsThePalette) {
  Image bits = Blank(4, 1, 0);
  fixtures::SetGreyPalette(bits.get(), false);
  FreeImage_GetPalette(bits.get())[0] = {250, 250, 250, 0};
  FreeImage_GetPalette(bits.get())[1] = {5, 5, 5, 0};
  EXPECT_EQ(zem::LightBitOf(bits.get()), 0);
  EXPECT_TRUE(zem::LowIsLight(bits.get()));
  FreeImage_GetPalette(bits.get())[0] = {0, 0, 200, 0};  // a tie: entry 1 is light, as for black first
  FreeImage_GetPalette(bits.get())[1] = {0, 200, 0, 0};
  EXPECT_EQ(zem::LightBitOf(bits.get()), 1);
  EXPECT_FALSE(zem::LowIsLight(bits.get()));
}

// Grey levels to 1 bit on a white (255) background; `lightBit` is the bit
// light levels get, and the fill.
std::vector<int> Thresholded(bool lightBit, int offset, int weight) {
  Image source = fixtures::Row8({200, 100, 128, 127});
  Image destination = Blank(8, 1, 0);
  engine_shears::ShearRowToBits(source.get(), destination.get(), 0, offset, weight, 255,
                                zem::OneBitFill{lightBit, lightBit});
  std::vector<int> shades;  // 1 = light
  for (int bit : fixtures::RowValues(destination.get(), 0)) shades.push_back(bit == int(lightBit));
  return shades;
}

TEST(ShearRow, OneBitThresholdsAt128) {
  for (bool lightBit : {true, false}) {
    SCOPED_TRACE(lightBit);
    // 100 and 127 are dark; the edge (255) and everything past it light.
    EXPECT_EQ(Thresholded(lightBit, 0, 1), (std::vector<int>{1, 0, 1, 0, 1, 1, 1, 1}));
    // Blended 227, 150, 114, 128 at pixels 2..5 and the edge 191 at pixel 6.
    EXPECT_EQ(Thresholded(lightBit, 2, 128), (std::vector<int>{1, 1, 1, 1, 0, 1, 1, 1}));
  }
}

// The fill bit is the background's own, which need not be the light one.
TEST(ShearRow, OneBitFillIsTheBackgroundsBit) {
  Image source = fixtures::Row8({255, 0});
  Image destination = Blank(6, 1, 0);
  engine_shears::ShearRowToBits(source.get(), destination.get(), 0, 2, 1, 0, zem::OneBitFill{1, 0});
  EXPECT_EQ(fixtures::RowValues(destination.get(), 0), (std::vector<int>{0, 0, 1, 0, 0, 0}));
}

TEST(SplitShift, OffsetIsTheFloorAndWeightTheFractionIn256ths) {
  struct Case {
    double d;
    bool wholePixels;
    int offset, weight;
  };
  const Case cases[] = {
      {2.5, false, 2, 128},  {-0.25, false, -1, 192}, {3.0, false, 3, 1}, {0.999, false, 0, 255},
      {-1e-20, false, 0, 1},  // d - floor(d) rounds to 1.0
      {2.5, true, 3, 1},     {2.49, true, 2, 1},      {-0.5, true, 0, 1}, {-0.51, true, -1, 1},
  };
  for (const Case& c : cases) {
    const zem::Shift shift = zem::SplitShift(c.d, c.wholePixels);
    EXPECT_EQ(shift.offset, c.offset) << c.d;
    EXPECT_EQ(shift.weight, c.weight) << c.d;
  }
}

}  // namespace
