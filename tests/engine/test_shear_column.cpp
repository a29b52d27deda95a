// Column shear of the second pass: worked columns, sheared as bands of one
// column and more.
#include "engine/engine_shears.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using fixtures::Image;

namespace {

Image BlankColumn(int height, unsigned bpp, BYTE fill) { return fixtures::Filled(1, height, bpp, fill); }

void ShearColumn(FIBITMAP* source, FIBITMAP* destination, int column, int offset, int weight, int background) {
  const zem::Shift shift{offset, weight};
  ASSERT_TRUE(engine_shears::ShearColumns(source, destination, column, 1, &shift, zem::Background(background)));
}

struct Case {
  std::vector<int> source;
  int height, offset, weight, background;
  std::vector<int> expected;
};

TEST(ShearColumn, EightBitColumns) {
  const std::vector<int> column = {10, 200, 30, 255, 0};
  const Case cases[] = {
      // Row 2 holds 10 blended with the background, row 7 the background
      // blended with the top row's share (0).
      {column, 8, 2, 128, 255, {255, 255, 132, 105, 115, 143, 127, 128}},
      // The left part of source row 1 (60) reaches row 0.
      {column, 8, -2, 77, 255, {81, 188, 76, 179, 255, 255, 255, 255}},
      {column, 6, -5, 128, 9, {5, 9, 9, 9, 9, 9}},           // offset -Hs: only the top's share lands
      {column, 5, 0, 1, 9, {10, 200, 30, 255, 0}},           // weight 1 keeps every row
      {{10, 20, 30, 40}, 3, 1, 1, 255, {255, 10, 20}},       // top rows fall off
      {column, 7, 1, 256, 9, {9, 10, 200, 30, 255, 0, 9}},   // 256 acts as 0
      {{1, 2, 255, 0}, 6, 0, 255, 9, {9, 1, 2, 254, 1, 9}},  // left = v - 1
  };
  for (const auto& c : cases) {
    Image source = fixtures::Column8(c.source);
    Image destination = BlankColumn(c.height, 8, 0);
    ShearColumn(source.get(), destination.get(), 0, c.offset, c.weight, c.background);
    EXPECT_EQ(fixtures::ColumnValues(destination.get(), 0), c.expected)
        << "offset " << c.offset << " weight " << c.weight;
  }
}

TEST(ShearColumn, ThirtyTwoBitBytesBlendOnTheirOwnWithWeight300) {
  Image source = BlankColumn(4, 32, 0);
  const int pixels[4][4] = {{100, 101, 102, 103}, {50, 51, 52, 53}, {25, 26, 27, 28}, {12, 13, 14, 15}};
  for (int y = 0; y < 4; ++y) {
    for (int k = 0; k < 4; ++k) FreeImage_GetScanLine(source.get(), y)[k] = BYTE(pixels[y][k]);
  }
  Image destination = BlankColumn(7, 32, 0);
  ShearColumn(source.get(), destination.get(), 0, 1, 300, 9);
  const std::vector<std::vector<int>> expected = {{9, 9, 9, 9},     {84, 85, 86, 87}, {59, 60, 61, 61},
                                                  {29, 30, 31, 33}, {14, 15, 16, 17}, {10, 10, 10, 10},
                                                  {9, 9, 9, 9}};
  for (int y = 0; y < 7; ++y) EXPECT_EQ(fixtures::BytesAt(destination.get(), 0, y), expected[y]) << y;
}

TEST(ShearColumn, WritesOnlyItsOwnColumn) {
  Image source = fixtures::RandomImage(3, 5, 24, 4);
  Image destination(FreeImage_Allocate(3, 9, 24, 0, 0, 0));
  ShearColumn(source.get(), destination.get(), 1, 2, 100, 255);
  for (int y = 0; y < 9; ++y) {
    EXPECT_EQ(fixtures::PixelAt(destination.get(), 0, y), 0u);
    EXPECT_EQ(fixtures::PixelAt(destination.get(), 2, y), 0u);
  }
}

}  // namespace
