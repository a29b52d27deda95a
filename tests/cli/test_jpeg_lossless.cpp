// A JPEG written as a JPEG by quarter turns: its blocks moved whole
// (libjpeg's lossless transform) when the move is perfect for its size,
// with its markers kept; decoded and coded again otherwise.
#include "support/fixtures.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using fixtures::Image;

namespace {

using JpegLossless = ProgramFolder;

// Random pictures are saved as JPEGs, turned by the program and checked against jpegtran's move of
// the same input. Both results go through the same accurate decoder, so equal samples show that
// the blocks were moved whole, and different ones that the picture was coded again. Markers are
// read back through FreeImage. The tests need jpegtran on the path.
Image Load(const std::string& path) { return Image(FreeImage_Load(FIF_JPEG, path.c_str(), 0)); }

// What jpegtran makes of `input` with `arguments`, decoded accurately.
Image Jpegtran(const std::string& arguments, const std::string& input, const std::string& output) {
  const std::string command = "jpegtran -perfect -copy all " + arguments + " -outfile '" + output + "' '" + input + "'";
  // With -perfect, jpegtran exits with an error rather than leave edge blocks unturned, so null
  // means that refusal or a command that could not run.
  if (std::system(command.c_str()) != 0) return nullptr;
  return fixtures::AccuratelyDecoded(output);
}

const BYTE* ProfileBytes() {
  // Refilled with the same values on each call, so earlier pointers stay good; the values wrap, 51
  // * 5 + 1 = 256 giving 0.
  static BYTE profile[300];
  for (std::size_t i = 0; i < sizeof profile; ++i) profile[i] = BYTE(i * 5 + 1);
  return profile;
}

int Orientation(FIBITMAP* picture) {
  FITAG* tag = nullptr;
  if (!FreeImage_GetMetadata(FIMD_EXIF_MAIN, picture, "Orientation", &tag) || !tag) return 0;
  return *static_cast<const WORD*>(FreeImage_GetTagValue(tag));
}

TEST_F(JpegLossless, QuarterTurnsMoveTheBlocksAndKeepTheMarkers) {
  fixtures::Image picture = fixtures::RandomImage(64, 48, 24, 3);
  FreeImage_CreateICCProfile(picture.get(), const_cast<BYTE*>(ProfileBytes()), 300);
  fixtures::SetComment(picture.get(), "kept");
  // 300 and 100 dots per inch: whole numbers, which the JFIF header can hold, and unequal, so that
  // a missed swap of the axes shows.
  FreeImage_SetDotsPerMeterX(picture.get(), 11811);
  FreeImage_SetDotsPerMeterY(picture.get(), 3937);
  // The orientation, the angle, and what jpegtran does for the whole move.
  struct Case {
    int orientation;
    const char* angle;
    const char* move;
  };
  // The program's angles run counterclockwise and jpegtran's clockwise, so 90 is -rotate 270. The
  // orientation's own turn comes first: 6 needs 90 clockwise, which the angle 90 cancels; 8 needs
  // 270, and 180 more makes 450, that is 90.
  const Case cases[] = {
      {1, "90", "-rotate 270"},
      {1, "180", "-rotate 180"},
      {1, "270", "-rotate 90"},
      {1, "-90", "-rotate 90"},
      {1, "0", ""},
      {6, "0", "-rotate 90"},
      {6, "90", ""},
      {8, "180", "-rotate 90"},
      {2, "0", "-flip horizontal"},
      {5, "90", "-flip vertical"},
      {5, "0", "-transpose"},
      {7, "0", "-transverse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.orientation) + " by " + c.angle);
    fixtures::SetRawOrientation(picture.get(), c.orientation);
    Save(picture.get(), FIF_JPEG, "photo.jpg");
    const Outcome run = Zem({"photo.jpg", c.angle, "-o", "out.jpg"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Image expected = Jpegtran(c.move, Path("photo.jpg"), Path("jpegtran.jpg"));
    const Image got = fixtures::AccuratelyDecoded(Path("out.jpg"));
    ASSERT_TRUE(expected && got);
    EXPECT_EQ(fixtures::AllBytes(got.get()), fixtures::AllBytes(expected.get()));
    const Image read = Load(Path("out.jpg"));
    // The pixels are already upright; a tag left at 6 would make viewers turn them again.
    EXPECT_EQ(Orientation(read.get()), 1);
    const FIICCPROFILE* profile = FreeImage_GetICCProfile(read.get());
    ASSERT_EQ(profile->size, 300);
    EXPECT_EQ(std::memcmp(profile->data, ProfileBytes(), 300), 0);
    FITAG* comment = nullptr;
    ASSERT_TRUE(FreeImage_GetMetadata(FIMD_COMMENTS, read.get(), "Comment", &comment));
    EXPECT_STREQ(static_cast<const char*>(FreeImage_GetTagValue(comment)), "kept");
    // A width of 48, the source's height, means the axes were swapped, and the resolutions with
    // them.
    const bool sideways = FreeImage_GetWidth(got.get()) == 48;
    EXPECT_EQ(FreeImage_GetDotsPerMeterX(read.get()), sideways ? 3937u : 11811u);
  }
}

TEST_F(JpegLossless, BandsGiveTheSameBytesOnAnyThreads) {
  // Colour of 4:2:0 and grey, turned tall enough for several bands of 16
  // MCU rows, the last one partial.
  for (unsigned bpp : {24u, 8u}) {
    SCOPED_TRACE(bpp);
    // The 700 columns become rows: 44 MCU rows of 16 pixels in colour (bands of 16, 16 and 12), 88
    // of 8 pixels in grey. Only the height, 48, must be a multiple of the block size for this turn
    // to be perfect.
    fixtures::Image picture = fixtures::RandomImage(700, 48, bpp, 8);
    if (bpp == 8) fixtures::SetGreyPalette(picture.get(), false);
    Save(picture.get(), FIF_JPEG, "tall.jpg");
    std::string bytes[2];
    for (int i = 0; i < 2; ++i) {
      const Outcome run = Zem({"tall.jpg", "270", "-o", "out.jpg", i == 0 ? "--threads=1" : "--threads=3"});
      ASSERT_EQ(run.status, 0) << run.err;
      bytes[i] = ReadFile(Path("out.jpg"));
    }
    EXPECT_EQ(bytes[0], bytes[1]);
    const Image expected = Jpegtran("-rotate 90", Path("tall.jpg"), Path("jpegtran.jpg"));
    const Image got = fixtures::AccuratelyDecoded(Path("out.jpg"));
    ASSERT_TRUE(expected && got);
    EXPECT_EQ(fixtures::AllBytes(got.get()), fixtures::AllBytes(expected.get()));
  }
}

TEST_F(JpegLossless, AQualityOrAnImperfectMoveIsCodedAgain) {
  // 4:2:0 blocks are 16 pixels a side: 61 x 37 leaves partial blocks.
  for (const auto& [width, quality] : {std::pair{61, ""}, std::pair{64, "90"}}) {
    SCOPED_TRACE(width);
    fixtures::Image picture = fixtures::RandomImage(width, 48, 24, 4);
    Save(picture.get(), FIF_JPEG, "photo.jpg");
    std::vector<std::string> args = {"photo.jpg", "90", "-o", "out.jpg"};
    if (*quality) args.insert(args.end(), {"-q", quality});
    const Outcome run = Zem(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const Image got = fixtures::AccuratelyDecoded(Path("out.jpg"));
    ASSERT_TRUE(got);
    const Image moved = Jpegtran("-rotate 270", Path("photo.jpg"), Path("jpegtran.jpg"));
    // jpegtran refuses the imperfect move.
    EXPECT_EQ(moved == nullptr, width == 61);
    // Had the blocks been moved despite the quality, the samples would be equal.
    if (moved) { EXPECT_NE(fixtures::AllBytes(got.get()), fixtures::AllBytes(moved.get())); }
    EXPECT_EQ(FreeImage_GetWidth(got.get()), 48u);
    EXPECT_EQ(FreeImage_GetHeight(got.get()), unsigned(width));
  }
}

}  // namespace
