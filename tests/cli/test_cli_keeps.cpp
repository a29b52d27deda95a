// Nothing of the picture is lost through real files: colour profile,
// camera orientation, every page, 4- and 16-bit bitmaps, decoder warnings.
#include "support/fixtures.h"
#include "support/program_folder.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

using fixtures::Image;

namespace {

using CliKeeps = ProgramFolder;

// TIFF is the default format because the runs without -o leave their result in rotated.tif. A file
// that cannot be read gives an empty Image.
Image Load(const std::string& path, FREE_IMAGE_FORMAT fif = FIF_TIFF) {
  return Image(FreeImage_Load(fif, path.c_str(), 0));
}

// An empty picture on either side counts as a difference, so a failed load fails the comparison.
// Size and depth are compared before the bytes, as equal bytes alone would not prove equal shape.
bool SamePixels(FIBITMAP* a, FIBITMAP* b) {
  return a && b && FreeImage_GetWidth(a) == FreeImage_GetWidth(b) && FreeImage_GetHeight(a) == FreeImage_GetHeight(b) &&
         FreeImage_GetBPP(a) == FreeImage_GetBPP(b) && fixtures::AllBytes(a) == fixtures::AllBytes(b);
}

// Pixel (x, y) counted from the top as displayed.
std::uint32_t Shown(FIBITMAP* image, int x, int y) {
  // FreeImage stores the bottom row first, hence the flip: in a picture 7 high, y = 0 reads row 6.
  return fixtures::PixelAt(image, x, int(FreeImage_GetHeight(image)) - 1 - y);
}

// The stored picture as orientation `k` says it is shown, made pixel by
// pixel from the orientation's own definition.
Image AsShown(FIBITMAP* stored, int k) {
  const int w = FreeImage_GetWidth(stored), h = FreeImage_GetHeight(stored);
  // Orientations 5 to 8 swap the sides, so a stored 13 x 7 picture is shown as 7 x 13.
  const bool sideways = k >= 5;
  const int sw = sideways ? h : w, sh = sideways ? w : h;
  Image shown(FreeImage_Allocate(sw, sh, 24, 0, 0, 0));
  for (int y = 0; y < sh; ++y) {
    for (int x = 0; x < sw; ++x) {
      int sx = 0, sy = 0;
      fixtures::StoredFor(k, w, h, x, y, sx, sy);
      // Both positions count from the top: Shown flips the source row itself, the target row is
      // flipped here.
      fixtures::SetPixel(shown.get(), x, sh - 1 - y, Shown(stored, sx, sy));
    }
  }
  return shown;
}

TEST_F(CliKeeps, CameraOrientationIsAppliedAndTheProfileKept) {
  BYTE profile[140];
  // The values wrap as bytes (i = 85 gives 256, stored as 0), so the block holds zero bytes and
  // has to be compared by size and memcmp, not as text.
  for (int i = 0; i < 140; ++i) profile[i] = BYTE(i * 3 + 1);
  Image picture = fixtures::RandomImage(13, 7, 24, 21);
  for (int k = 1; k <= 8; ++k) {
    SCOPED_TRACE(k);
    FreeImage_CreateICCProfile(picture.get(), profile, sizeof profile);
    fixtures::SetRawOrientation(picture.get(), k);
    Save(picture.get(), FIF_JPEG, "photo.jpg");
    const Outcome run = Zem({"photo.jpg", "30"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The photo as decoded accurately, shown upright, then turned.
    Image decoded = fixtures::AccuratelyDecoded(Path("photo.jpg"));
    // The expectation starts from the decoded JPEG, not from `picture`, because JPEG is lossy. The
    // upright copy is a temporary that lives until this statement ends, long enough for the turn.
    Image expected(ZEM_RotateClassic(AsShown(decoded.get(), k).get(), 30));
    Image result = Load(Path("rotated.tif"));
    ASSERT_TRUE(SamePixels(result.get(), expected.get()));
    const FIICCPROFILE* kept = FreeImage_GetICCProfile(result.get());
    // Checked first so that memcmp cannot read past a shorter profile.
    ASSERT_EQ(kept->size, sizeof profile);
    EXPECT_EQ(std::memcmp(kept->data, profile, sizeof profile), 0);
  }
}

// Three pages of different depths and sizes, saved as one TIFF.
void SaveBook(const std::string& path, const std::vector<FIBITMAP*>& pages) {
  // ASSERT_TRUE leaves a function by a plain return, so this helper must return void.
  FIMULTIBITMAP* book = FreeImage_OpenMultiBitmap(FIF_TIFF, path.c_str(), TRUE, FALSE, FALSE, 0);
  ASSERT_TRUE(book);
  for (FIBITMAP* page : pages) FreeImage_AppendPage(book, page);
  ASSERT_TRUE(FreeImage_CloseMultiBitmap(book, 0));
}

TEST_F(CliKeeps, EveryPageOfATiffIsTurned) {
  // All three sizes and depths differ, so pages swapped or repeated in the result would not match.
  Image grey = fixtures::RandomImage(30, 20, 8, 1), colour = fixtures::RandomImage(17, 41, 24, 2),
        bits = fixtures::RandomImage(25, 9, 1, 3);
  SaveBook(Path("book.tif"), {grey.get(), colour.get(), bits.get()});
  const Outcome run = Zem({"book.tif", "30"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Image> in = fixtures::LoadTiffPages(Path("book.tif")),
                           out = fixtures::LoadTiffPages(Path("rotated.tif"));
  ASSERT_EQ(in.size(), 3u);
  ASSERT_EQ(out.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    Image expected(ZEM_RotateClassic(in[i].get(), 30));
    EXPECT_TRUE(SamePixels(out[i].get(), expected.get())) << "page " << i + 1;
  }
}

TEST_F(CliKeeps, APageThatCannotBeTurnedFailsTheWholeRun) {
  Image first = fixtures::RandomImage(10, 10, 24, 1);
  Image complex(FreeImage_AllocateT(FIT_COMPLEX, 6, 4, 128, 0, 0, 0));  // quarter turns only
  SaveBook(Path("book.tif"), {first.get(), complex.get()});
  // An earlier result is put in place so that the checks below can tell an untouched file from one
  // overwritten after page 1, which can be turned.
  WriteText("rotated.tif", kPrevious);
  const Outcome run = Zem({"book.tif", "30"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(CountLines(run.err), 1) << run.err;
  EXPECT_NE(run.err.find("page 2"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(Path("rotated.tif")), kPrevious);
  // The exact listing also catches a partial or temporary file left behind.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"book.tif", "rotated.tif"}));
}

struct Narrow {
  const char* name;
  unsigned bpp, expectedBpp;
  // Zero for the 4-bit cases, whose colours come from the palette.
  unsigned red, green, blue;  // 16-bit masks
  bool grey;
};

TEST_F(CliKeeps, FourAndSixteenBitBitmapsAreWidened) {
  const Narrow cases[] = {
      {"colours.bmp", 4, 8, 0, 0, 0, false},
      {"grey.bmp", 4, 8, 0, 0, 0, true},
      {"555.bmp", 16, 24, FI16_555_RED_MASK, FI16_555_GREEN_MASK, FI16_555_BLUE_MASK, false},
      {"565.bmp", 16, 24, FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK, false},
  };
  for (const Narrow& c : cases) {
    SCOPED_TRACE(c.name);
    Image picture(FreeImage_Allocate(21, 13, c.bpp, c.red, c.green, c.blue));
    // The random picture has the same size and depth, hence the same pitch; at 4 bits, 21 pixels
    // take 11 bytes, padded to 12.
    std::memcpy(FreeImage_GetBits(picture.get()),
                fixtures::AllBytes(fixtures::RandomImage(21, 13, c.bpp, 4).get()).data(),
                std::size_t(FreeImage_GetPitch(picture.get())) * 13);
    // The 16-bit pictures have no palette and skip this.
    if (RGBQUAD* palette = FreeImage_GetPalette(picture.get())) {
      for (int i = 0; i < 16; ++i) {
        // 16 even steps from 0 to 255 (15 * 17).
        const BYTE level = BYTE(i * 17);
        palette[i] =
            c.grey ? RGBQUAD{level, level, level, 0} : RGBQUAD{BYTE(i * 13), BYTE(200 - i * 9), BYTE(i * 5), 0};
      }
    }
    Save(picture.get(), FIF_BMP, c.name);
    const Outcome run = Zem({c.name, "30"});
    ASSERT_EQ(run.status, 0) << run.err;
    Image result = Load(Path("rotated.tif"));
    ASSERT_TRUE(result);
    EXPECT_EQ(FreeImage_GetBPP(result.get()), c.expectedBpp);
    if (c.bpp == 4) { EXPECT_EQ(FreeImage_GetColorType(result.get()), c.grey ? FIC_MINISBLACK : FIC_PALETTE); }
  }
}

TEST_F(CliKeeps, ADamagedButDecodedJpegWarnsOnStandardError) {
  Image picture = fixtures::RandomImage(64, 48, 24, 5);
  Save(picture.get(), FIF_JPEG, "whole.jpg");
  const std::string whole = ReadFile(Path("whole.jpg"));
  // The temporary stream closes at the end of this statement, so the shortened file is complete on
  // disk before the program runs.
  std::ofstream(Path("cut.jpg"), std::ios::binary) << whole.substr(0, whole.size() * 2 / 3);
  const Outcome run = Zem({"cut.jpg", "30"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(CountLines(run.err), 1) << run.err;
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(run.err.rfind("zem_rot: cut.jpg: warning: ", 0), 0u) << run.err;
  EXPECT_TRUE(HasOutput());
}

}  // namespace
