// Pictures with pixels of the program's own against the image library's
// own pictures of the same kind: the same header, palette and, once every
// row is written, the same bytes; and released without a trace (the
// sanitizer build sees any leak).
#include "image/picture_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

struct Kind {
  FREE_IMAGE_TYPE type;
  unsigned bpp;
  unsigned width;  // odd widths leave padding at the end of each row
};

const Kind kKinds[] = {
    {FIT_BITMAP, 1, 37},  {FIT_BITMAP, 4, 13},  {FIT_BITMAP, 8, 37},  {FIT_BITMAP, 24, 37}, {FIT_BITMAP, 24, 64},
    {FIT_BITMAP, 32, 5},  {FIT_UINT16, 16, 7},  {FIT_INT32, 32, 3},   {FIT_FLOAT, 32, 9},   {FIT_DOUBLE, 64, 2},
    {FIT_RGB16, 48, 11},  {FIT_RGBA16, 64, 3},  {FIT_RGBF, 96, 5},    {FIT_RGBAF, 128, 1},  {FIT_COMPLEX, 128, 2},
};

unsigned Mask(const Kind& kind, unsigned mask) { return kind.type == FIT_BITMAP && kind.bpp >= 24 ? mask : 0; }

TEST(PictureMemory, MakesThePictureTheLibraryMakesOnceEveryRowIsWritten) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(std::to_string(int(kind.type)) + " at " + std::to_string(kind.bpp) + " bits");
    const unsigned height = 6;
    const Image ours = UnclearedPicture(kind.type, kind.width, height, kind.bpp, Mask(kind, FI_RGBA_RED_MASK),
                                        Mask(kind, FI_RGBA_GREEN_MASK), Mask(kind, FI_RGBA_BLUE_MASK));
    const Image theirs(FreeImage_AllocateT(kind.type, int(kind.width), int(height), int(kind.bpp),
                                           Mask(kind, FI_RGBA_RED_MASK), Mask(kind, FI_RGBA_GREEN_MASK),
                                           Mask(kind, FI_RGBA_BLUE_MASK)));
    ASSERT_TRUE(ours && theirs);
    FIBITMAP* a = ours.get();
    FIBITMAP* b = theirs.get();
    EXPECT_EQ(FreeImage_GetImageType(a), FreeImage_GetImageType(b));
    EXPECT_EQ(FreeImage_GetBPP(a), FreeImage_GetBPP(b));
    EXPECT_EQ(FreeImage_GetWidth(a), FreeImage_GetWidth(b));
    EXPECT_EQ(FreeImage_GetHeight(a), FreeImage_GetHeight(b));
    ASSERT_EQ(FreeImage_GetPitch(a), FreeImage_GetPitch(b));
    EXPECT_EQ(FreeImage_GetLine(a), FreeImage_GetLine(b));
    EXPECT_EQ(FreeImage_GetRedMask(a), FreeImage_GetRedMask(b));
    EXPECT_EQ(FreeImage_GetGreenMask(a), FreeImage_GetGreenMask(b));
    EXPECT_EQ(FreeImage_GetBlueMask(a), FreeImage_GetBlueMask(b));
    EXPECT_EQ(FreeImage_GetColorType(a), FreeImage_GetColorType(b));
    EXPECT_EQ(FreeImage_GetDotsPerMeterX(a), FreeImage_GetDotsPerMeterX(b));
    EXPECT_EQ(FreeImage_GetDotsPerMeterY(a), FreeImage_GetDotsPerMeterY(b));
    EXPECT_EQ(FreeImage_GetTransparencyCount(a), FreeImage_GetTransparencyCount(b));
    EXPECT_EQ(FreeImage_IsTransparent(a), FreeImage_IsTransparent(b));
    EXPECT_EQ(FreeImage_HasBackgroundColor(a), FreeImage_HasBackgroundColor(b));
    EXPECT_EQ(FreeImage_GetICCProfile(a)->size, FreeImage_GetICCProfile(b)->size);
    ASSERT_EQ(FreeImage_GetColorsUsed(a), FreeImage_GetColorsUsed(b));
    if (FreeImage_GetColorsUsed(a) > 0) {
      EXPECT_EQ(0, std::memcmp(FreeImage_GetPalette(a), FreeImage_GetPalette(b),
                               FreeImage_GetColorsUsed(a) * sizeof(RGBQUAD)));
    }
    // Rows written to their last pixel's byte, the rest of each cleared.
    const unsigned line = FreeImage_GetLine(a), pitch = FreeImage_GetPitch(a);
    for (unsigned y = 0; y < height; ++y) {
      std::memset(FreeImage_GetScanLine(a, int(y)), 0xA5, pitch);  // what the memory might hold
      for (unsigned i = 0; i < line; ++i) {
        FreeImage_GetScanLine(a, int(y))[i] = FreeImage_GetScanLine(b, int(y))[i] = std::uint8_t(i * 7 + y);
      }
      ClearRowEnd(a, y, line);
      EXPECT_EQ(0, std::memcmp(FreeImage_GetScanLine(a, int(y)), FreeImage_GetScanLine(b, int(y)), pitch)) << y;
    }
    // The library's own calls take it as one of theirs.
    const Image copy(FreeImage_Clone(a));
    ASSERT_TRUE(copy);
    EXPECT_EQ(0, std::memcmp(FreeImage_GetBits(copy.get()), FreeImage_GetBits(b), std::size_t(pitch) * height));
  }
}

TEST(PictureMemory, RefusesWhatNoMemoryHolds) {
  EXPECT_FALSE(UnclearedPicture(FIT_BITMAP, 0, 5, 24, 0, 0, 0));
  EXPECT_FALSE(UnclearedPicture(FIT_RGBAF, 0xFFFFFFFF, 0xFFFFFFFF, 128, 0, 0, 0));
}

}  // namespace
