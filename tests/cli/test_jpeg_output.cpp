// JPEG results coded by the program: the pixels the image library's writer
// gives, coded in bands on any number of threads to the same bytes, with
// the markers the library writes.
#include "job/jpeg_output.h"
#include "jpeg/jpeg_writer.h"
#include "support/fixtures.h"
#include "support/program_folder.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using fixtures::Image;

namespace {

using JpegOutput = ProgramFolder;

// Pictures are coded to JPEG in memory and the results compared in two ways. Byte for byte, the
// number of threads must not matter, nor whether a turn is finished first or made while it is
// coded. Against FreeImage's writer only the decoded pixels have to agree, so both files are
// written out and read by the same decoder. The last test runs the whole program instead and reads
// the markers back.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

TEST_F(JpegOutput, BandsGiveTheLibrarysPixelsAndTheSameBytesOnAnyThreads) {
  // Tall enough for several bands, the last one partial; grey bands are
  // 128 rows, colour ones 256. An 8-bit picture's palette: a grey ramp, an
  // inverted one, or colours.
  enum Palette { kNone, kGrey, kInverted, kColours };
  struct Case {
    unsigned bpp;
    Palette palette;
    int width, height, quality;
  };
  // In colour, 700 rows make bands of 256, 256 and 188, while 17 rows are one short band whose
  // second MCU row holds a single real row. In grey, 300 rows make 128, 128 and 44, and 140 make
  // 128 and 12.
  const Case cases[] = {{24, kNone, 203, 700, 90},
                        {24, kNone, 40, 17, 50},
                        {8, kGrey, 77, 300, 75},
                        {8, kInverted, 50, 140, 90},
                        {8, kColours, 61, 300, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bpp) + " bits, palette " + std::to_string(c.palette));
    Image picture = fixtures::RandomImage(c.width, c.height, c.bpp, 7);
    if (c.palette == kGrey || c.palette == kInverted) fixtures::SetGreyPalette(picture.get(), c.palette == kInverted);
    if (c.palette == kColours) {
      RGBQUAD* palette = FreeImage_GetPalette(picture.get());
      // Each channel follows its own curve, wrapping at 256, so that swapped or merged channels
      // would change the pixels.
      for (unsigned i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i * 7), BYTE(255 - i), BYTE(i * i), 0};
    }
    std::vector<std::uint8_t> one, many;
    std::string reason;
    ASSERT_TRUE(CodedJpeg(OutputPage(picture.get()), c.quality, 1, one, reason)) << reason;
    ASSERT_TRUE(CodedJpeg(OutputPage(picture.get()), c.quality, 4, many, reason)) << reason;
    EXPECT_EQ(one, many);
    WriteBytes(Path("ours.jpg"), one);
    // FreeImage takes the quality in the low bits of its save flags; with no subsampling flag
    // beside it, colour is coded as 4:2:0.
    ASSERT_TRUE(FreeImage_Save(FIF_JPEG, picture.get(), Path("library.jpg").c_str(), c.quality));
    const Image ours = fixtures::AccuratelyDecoded(Path("ours.jpg"));
    const Image library = fixtures::AccuratelyDecoded(Path("library.jpg"));
    ASSERT_TRUE(ours && library);
    EXPECT_EQ(fixtures::AllBytes(ours.get()), fixtures::AllBytes(library.get()));
  }
}

TEST_F(JpegOutput, ATurnMadeAsItIsCodedGivesTheWholeTurnsBytes) {
  for (unsigned bpp : {24u, 8u}) {
    SCOPED_TRACE(bpp);
    // Turned by 30 degrees this is about 583 rows high (300 * 0.5 + 500 * 0.87), so both colour
    // and grey need several bands.
    Image picture = fixtures::RandomImage(300, 500, bpp, 11);
    if (bpp == 8) fixtures::SetGreyPalette(picture.get(), false);
    ZEM_RotateOptions options{};
    options.threads = 1;
    const Image whole(ZEM_RotateWith(picture.get(), 30, &options));
    ZEM_Rows* plan = ZEM_StartRows(picture.get(), 30, &options);
    ASSERT_TRUE(whole && plan);
    const Image kind(ZEM_RowsPicture(plan, 1));
    std::vector<std::uint8_t> fromWhole, fromRows;
    std::string why;
    // EXPECT rather than ASSERT, so that a failed coding still reaches ZEM_EndRows below. The plan
    // must last until the second call has returned, since that page is made from it.
    EXPECT_TRUE(CodeJpeg(OutputPage(whole.get()), 85, 3, {}, fromWhole, why)) << why;
    EXPECT_TRUE(CodeJpeg(OutputPage(kind.get(), plan), 85, 3, {}, fromRows, why)) << why;
    EXPECT_EQ(fromWhole, fromRows);
    ZEM_EndRows(plan);
  }
}

TEST_F(JpegOutput, TheLibrarysMarkersAreWritten) {
  Image picture = fixtures::RandomImage(40, 30, 24, 2);
  BYTE profile[200];
  for (std::size_t i = 0; i < sizeof profile; ++i) profile[i] = BYTE(i);
  FreeImage_CreateICCProfile(picture.get(), profile, sizeof profile);
  FreeImage_SetDotsPerMeterX(picture.get(), 11811);
  FreeImage_SetDotsPerMeterY(picture.get(), 11811);
  fixtures::SetComment(picture.get(), "kept");
  fixtures::SetRawOrientation(picture.get(), 3);
  Save(picture.get(), FIF_JPEG, "photo.jpg");
  // 30 degrees is no quarter turn, so the blocks cannot be moved whole and the markers must come
  // from the coding path.
  const Outcome run = Zem({"photo.jpg", "30", "-o", "out.jpg"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Image read(FreeImage_Load(FIF_JPEG, Path("out.jpg").c_str(), 0));
  ASSERT_TRUE(read);
  EXPECT_EQ(FreeImage_GetDotsPerMeterX(read.get()), 11811u);
  ASSERT_EQ(FreeImage_GetICCProfile(read.get())->size, long(sizeof profile));
  FITAG* tag = nullptr;
  ASSERT_TRUE(FreeImage_GetMetadata(FIMD_COMMENTS, read.get(), "Comment", &tag));
  EXPECT_STREQ(static_cast<const char*>(FreeImage_GetTagValue(tag)), "kept");
  ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_MAIN, read.get(), "Orientation", &tag));
  // The turn has taken in the orientation of 3, so the tag has to be reset while the other markers
  // stay as they were.
  EXPECT_EQ(*static_cast<const WORD*>(FreeImage_GetTagValue(tag)), 1);
}

}  // namespace
