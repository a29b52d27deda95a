// Pictures with pixels of the program's own against the image library's
// own pictures of the same kind: the same header, palette and bytes, rows
// that the library's own calls take; released without a trace (the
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
  unsigned height;
};

// Small pictures (the library's own memory) and large ones (the program's).
const Kind kKinds[] = {
    {FIT_BITMAP, 1, 37, 6},       {FIT_BITMAP, 4, 13, 6},     {FIT_BITMAP, 8, 37, 6},    {FIT_BITMAP, 24, 37, 6},
    {FIT_BITMAP, 32, 5, 6},       {FIT_UINT16, 16, 7, 6},     {FIT_RGBAF, 128, 1, 6},    {FIT_COMPLEX, 128, 2, 6},
    {FIT_BITMAP, 1, 40001, 900},  {FIT_BITMAP, 4, 9999, 900}, {FIT_BITMAP, 8, 4099, 1100}, {FIT_BITMAP, 24, 1501, 1000},
    {FIT_BITMAP, 24, 2048, 1024}, {FIT_BITMAP, 32, 1025, 1100}, {FIT_UINT16, 16, 2049, 1100}, {FIT_INT32, 32, 1023, 1100},
    {FIT_FLOAT, 32, 1025, 1100},  {FIT_DOUBLE, 64, 513, 1100}, {FIT_RGB16, 48, 683, 1100}, {FIT_RGBA16, 64, 513, 1100},
    {FIT_RGBF, 96, 343, 1100},    {FIT_RGBAF, 128, 257, 1100}, {FIT_COMPLEX, 128, 257, 1100},
};

// Just 24-bit and 32-bit bitmaps get colour masks; the other kinds are asked for with 0, in both
// pictures alike.
unsigned Mask(const Kind& kind, unsigned mask) { return kind.type == FIT_BITMAP && kind.bpp >= 24 ? mask : 0; }

TEST(PictureMemory, MakesThePictureTheLibraryMakes) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(std::to_string(int(kind.type)) + " at " + std::to_string(kind.bpp) + " bits, " +
                 std::to_string(kind.width) + " wide");
    const unsigned height = kind.height;
    const Image ours = UntouchedPicture(kind.type, kind.width, height, kind.bpp, Mask(kind, FI_RGBA_RED_MASK),
                                        Mask(kind, FI_RGBA_GREEN_MASK), Mask(kind, FI_RGBA_BLUE_MASK));
    const Image theirs(FreeImage_AllocateT(kind.type, int(kind.width), int(height), int(kind.bpp),
                                           Mask(kind, FI_RGBA_RED_MASK), Mask(kind, FI_RGBA_GREEN_MASK),
                                           Mask(kind, FI_RGBA_BLUE_MASK)));
    ASSERT_TRUE(ours && theirs);
    FIBITMAP* a = ours.get();
    FIBITMAP* b = theirs.get();
    // A large picture's rows start on a huge page's boundary.
    const std::uint64_t bytes = std::uint64_t(FreeImage_GetPitch(b)) * height;
    // From 4 MiB on, the pixels must start on a multiple of 2 MiB. The 24-bit picture of 2048 by
    // 1024 has 6144 * 1024 = 6291456 bytes and is checked; the one of 37 by 6 has 672 and is not.
    if (bytes >= (std::uint64_t(4) << 20)) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(FreeImage_GetBits(a)) % (2 << 20), 0u);
    }
    EXPECT_EQ(FreeImage_GetImageType(a), FreeImage_GetImageType(b));
    EXPECT_EQ(FreeImage_GetBPP(a), FreeImage_GetBPP(b));
    EXPECT_EQ(FreeImage_GetWidth(a), FreeImage_GetWidth(b));
    EXPECT_EQ(FreeImage_GetHeight(a), FreeImage_GetHeight(b));
    // This one stops the test on a difference, because the comparisons of whole pixel blocks below
    // use one pitch for both pictures.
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
    // Pictures without a palette have no colours in use and a null palette, which memcmp must not
    // be given.
    if (FreeImage_GetColorsUsed(a) > 0) {
      EXPECT_EQ(0, std::memcmp(FreeImage_GetPalette(a), FreeImage_GetPalette(b),
                               FreeImage_GetColorsUsed(a) * sizeof(RGBQUAD)));
    }
    // The line is the bytes that hold pixels, the pitch the line rounded up to a multiple of 4: 37
    // pixels of 24 bits take 111 bytes in a pitch of 112.
    const unsigned line = FreeImage_GetLine(a), pitch = FreeImage_GetPitch(a);
    // The library clears the pixels of a new picture, so this asks that ours read as zero too,
    // padding included. It has to come before the rows are filled.
    EXPECT_EQ(0, std::memcmp(FreeImage_GetBits(a), FreeImage_GetBits(b), std::size_t(pitch) * height));
    for (unsigned y = 0; y < height; ++y) {
      BYTE* ours_row = FreeImage_GetScanLine(a, int(y));
      BYTE* theirs_row = FreeImage_GetScanLine(b, int(y));
      // Both pictures get the same bytes, and neighbouring rows differ by 1, so a shifted row
      // shows: byte 2 of row 3 is 14 + 3 = 17, of row 4 it is 18. The padding is not written and
      // keeps its first value.
      for (unsigned i = 0; i < line; ++i) ours_row[i] = theirs_row[i] = std::uint8_t(i * 7 + y);
    }
    // The library's own calls take it as one of theirs.
    const Image copy(FreeImage_Clone(a));
    ASSERT_TRUE(copy);
    // The copy is made from our picture but compared with the library's, so it matches only if the
    // clone found our header and rows where it expects them.
    EXPECT_EQ(0, std::memcmp(FreeImage_GetBits(copy.get()), FreeImage_GetBits(b), std::size_t(pitch) * height));
  }
}

TEST(PictureMemory, RefusesWhatNoMemoryHolds) {
  EXPECT_FALSE(UntouchedPicture(FIT_BITMAP, 0, 5, 24, 0, 0, 0));
  // 16 bytes a pixel times nearly 2^32 each way is about 2^68 bytes, more than 64 bits can count.
  // The size must be refused, not wrapped to a small one that would then be allocated.
  EXPECT_FALSE(UntouchedPicture(FIT_RGBAF, 0xFFFFFFFF, 0xFFFFFFFF, 128, 0, 0, 0));
}

}  // namespace
