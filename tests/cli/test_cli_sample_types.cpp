// Pictures of samples other than bytes through the real program: written by
// the library in the formats that carry them, rotated by zem_rot at an
// angle that needs the shears, and read back from rotated.tif.
#include "support/fixtures.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

#include <cstdint>

using fixtures::Image;

namespace {

using CliSampleTypes = ProgramFolder;

struct Case {
  const char* file;
  FREE_IMAGE_FORMAT format;
  FREE_IMAGE_TYPE type;
  unsigned bpp, channels;
  double white;  // the corners' value in every sample
  double ink;    // the value inside the picture
};

double SampleAt(FIBITMAP* image, int x, int y, unsigned k, unsigned channels) {
  const BYTE* row = FreeImage_GetScanLine(image, y);
  switch (FreeImage_GetImageType(image)) {
    case FIT_UINT16:
    case FIT_RGB16:
    case FIT_RGBA16: return reinterpret_cast<const std::uint16_t*>(row)[x * channels + k];
    default: return reinterpret_cast<const float*>(row)[x * channels + k];
  }
}

void Fill(FIBITMAP* image, unsigned channels, double value) {
  for (unsigned y = 0; y < FreeImage_GetHeight(image); ++y) {
    BYTE* row = FreeImage_GetScanLine(image, int(y));
    for (unsigned i = 0; i < FreeImage_GetWidth(image) * channels; ++i) {
      if (FreeImage_GetImageType(image) == FIT_UINT16 || FreeImage_GetImageType(image) == FIT_RGB16) {
        reinterpret_cast<std::uint16_t*>(row)[i] = std::uint16_t(value);
      } else {
        reinterpret_cast<float*>(row)[i] = float(value);
      }
    }
  }
}

TEST_F(CliSampleTypes, SixteenBitAndFloatPicturesTurnAtAnyAngle) {
  const Case cases[] = {
      {"grey16.png", FIF_PNG, FIT_UINT16, 16, 1, 65535, 1234},
      {"raw48.tif", FIF_TIFF, FIT_RGB16, 48, 3, 65535, 40000},
      {"science.tif", FIF_TIFF, FIT_FLOAT, 32, 1, 1.0, 0.125},
      {"light.hdr", FIF_HDR, FIT_RGBF, 96, 3, 1.0, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Image source(FreeImage_AllocateT(c.type, 60, 40, int(c.bpp), 0, 0, 0));
    Fill(source.get(), c.channels, c.ink);
    Save(source.get(), c.format, c.file);

    const Outcome run = Zem({c.file, "30"});
    ASSERT_EQ(run.status, 0) << run.err;
    Image result(FreeImage_Load(FIF_TIFF, Path("rotated.tif").c_str(), 0));
    ASSERT_TRUE(result);
    EXPECT_EQ(FreeImage_GetImageType(result.get()), c.type);
    EXPECT_EQ(FreeImage_GetBPP(result.get()), c.bpp);
    // 60 x 40 at 30 degrees: round(40 sin + 60 cos) + 1 wide, round(40 cos + 60 sin) + 1 high.
    EXPECT_EQ(FreeImage_GetWidth(result.get()), 73u);
    EXPECT_EQ(FreeImage_GetHeight(result.get()), 66u);
    for (unsigned k = 0; k < c.channels; ++k) {
      EXPECT_EQ(SampleAt(result.get(), 0, 0, k, c.channels), c.white);
      EXPECT_EQ(SampleAt(result.get(), 36, 33, k, c.channels), c.ink);  // inside: equal neighbours blend to themselves
    }
  }
}

// A picture of 32-bit samples turned onto a see-through background for a
// format whose writer takes bitmaps alone is refused for its sample type,
// in one line: no writer is handed the picture to ask about transparency
// (the WebP writer crashed on it).
TEST_F(CliSampleTypes, ThirtyTwoBitSamplesOnClearCornersAreRefusedForTheirType) {
  Image source(FreeImage_AllocateT(FIT_FLOAT, 60, 40, 32, 0, 0, 0));
  Fill(source.get(), 1, 0.5);
  Save(source.get(), FIF_TIFF, "science.tif");
  for (const char* output : {"out.webp", "out.png", "out.ico", "out.bmp"}) {
    SCOPED_TRACE(output);
    const Outcome run = Zem({"science.tif", "30", "-b", "transparent", "-o", output});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(" cannot store pictures of this sample type; end the output's name in .tif instead\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("crashed"), std::string::npos) << run.err;
  }
}

}  // namespace
