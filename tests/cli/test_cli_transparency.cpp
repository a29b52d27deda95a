// Transparency through real files: what the program reads from a PNG it
// writes into rotated.tif and reads back.
#include "support/fixtures.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

using fixtures::Image;

namespace {

using CliTransparency = ProgramFolder;

TEST_F(CliTransparency, PaletteTableSurvivesTheTiff) {
  Image source(FreeImage_Allocate(40, 30, 8, 0, 0, 0));
  fixtures::SetGreyPalette(source.get(), false);
  for (int y = 0; y < 30; ++y) {
    // One pixel in three, along diagonals, gets the index that will be transparent; the others get
    // 200.
    for (int x = 0; x < 40; ++x) fixtures::SetPixel(source.get(), x, y, (x + y) % 3 == 0 ? 3 : 200);
  }
  // The table stops at index 3, and indices past its end count as opaque, which is why 200 is
  // expected to read 255 in the result.
  BYTE table[4] = {255, 255, 255, 0};  // index 3 is fully transparent
  FreeImage_SetTransparencyTable(source.get(), table, 4);
  Save(source.get(), FIF_PNG, "sticker.png");

  const Outcome run = Zem({"sticker.png", "30"});
  ASSERT_EQ(run.status, 0) << run.err;
  Image result(FreeImage_Load(FIF_TIFF, Path("rotated.tif").c_str(), 0));
  ASSERT_TRUE(result);
  ASSERT_EQ(FreeImage_GetBPP(result.get()), 8u);
  // Index 3 must exist in the result's table before it is read.
  ASSERT_GT(FreeImage_GetTransparencyCount(result.get()), 3u);
  EXPECT_EQ(FreeImage_GetTransparencyTable(result.get())[3], 0);
  EXPECT_EQ(FreeImage_GetTransparencyTable(result.get())[200], 255);
  EXPECT_EQ(fixtures::PixelAt(result.get(), 0, 0), 3u) << "corners are transparent";
}

TEST_F(CliTransparency, AlphaSurvivesTheTiff) {
  Image source(FreeImage_Allocate(40, 30, 32, 0, 0, 0));
  for (int y = 0; y < 30; ++y) {
    // Alpha is the top byte: the left half is opaque, the right half fully transparent black.
    for (int x = 0; x < 40; ++x) fixtures::SetPixel(source.get(), x, y, x < 20 ? 0xFF2020D0u : 0x00000000u);
  }
  Save(source.get(), FIF_PNG, "half.png");
  const Outcome run = Zem({"half.png", "30"});
  ASSERT_EQ(run.status, 0) << run.err;
  Image result(FreeImage_Load(FIF_TIFF, Path("rotated.tif").c_str(), 0));
  ASSERT_TRUE(result);
  ASSERT_EQ(FreeImage_GetBPP(result.get()), 32u);
  // White sets the corner apart from the source's own clear pixels, which are 0x00000000.
  EXPECT_EQ(fixtures::PixelAt(result.get(), 0, 0), 0x00FFFFFFu) << "corners are transparent white";
}

}  // namespace
