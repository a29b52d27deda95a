// ZEM_Orient: every EXIF orientation, of every type and depth it moves,
// against the orientations' own definition, pixel by pixel.
#include "support/fixtures.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using fixtures::Image;

namespace {

// The bytes of pixel (x, y) counted from the top as displayed; the bit of
// a 1-bit pixel as one byte.
std::vector<BYTE> Shown(FIBITMAP* image, int x, int y) {
  const BYTE* row = FreeImage_GetScanLine(image, int(FreeImage_GetHeight(image)) - 1 - y);
  const unsigned bpp = FreeImage_GetBPP(image);
  // The leftmost pixel of a byte is its highest bit: x = 10 lies in byte 1 and is shifted down by
  // 7 - 2 = 5.
  if (bpp == 1) return {BYTE((row[x >> 3] >> (7 - (x & 7))) & 1)};
  return std::vector<BYTE>(row + x * (bpp / 8), row + (x + 1) * (bpp / 8));
}

// FIT_BITMAP covers several depths, so the type alone does not say how many bits a pixel has.
struct Kind {
  unsigned bpp;
  FREE_IMAGE_TYPE type;
};

TEST(Orient, EveryOrientationOfEveryTypeMovesPixelsAsItsDefinitionSays) {
  const Kind kinds[] = {{1, FIT_BITMAP}, {8, FIT_BITMAP},  {24, FIT_BITMAP}, {32, FIT_BITMAP}, {16, FIT_UINT16},
                        {16, FIT_INT16}, {32, FIT_UINT32}, {32, FIT_INT32},  {32, FIT_FLOAT},  {64, FIT_DOUBLE},
                        {48, FIT_RGB16}, {64, FIT_RGBA16}, {96, FIT_RGBF},   {128, FIT_RGBAF}, {128, FIT_COMPLEX}};
  // Odd sizes, one row or column, and pictures past the quarter turns'
  // 64-pixel blocks and the 1-bit bytes.
  const int sizes[][2] = {{13, 7}, {1, 9}, {9, 1}, {70, 131}, {17, 8}};
  for (const Kind& kind : kinds) {
    for (const auto& size : sizes) {
      Image stored = fixtures::RandomImage(size[0], size[1], kind.bpp, kind.bpp + size[0], kind.type);
      const int w = size[0], h = size[1];
      for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(::testing::Message()
                     << kind.bpp << " bits of type " << kind.type << ", " << w << " x " << h << ", orientation " << k);
        Image seen(ZEM_Orient(stored.get(), k));
        ASSERT_TRUE(seen);
        ASSERT_EQ(FreeImage_GetImageType(seen.get()), kind.type);
        ASSERT_EQ(FreeImage_GetBPP(seen.get()), kind.bpp);
        // Orientations 5 to 8 exchange the sides: a stored 13 x 7 picture is shown as 7 x 13.
        const int sw = k >= 5 ? h : w, sh = k >= 5 ? w : h;
        ASSERT_EQ(int(FreeImage_GetWidth(seen.get())), sw);
        ASSERT_EQ(int(FreeImage_GetHeight(seen.get())), sh);
        // The first wrong pixel ends both loops, so a bad case reports one pixel instead of
        // thousands.
        bool same = true;
        for (int y = 0; y < sh && same; ++y) {
          for (int x = 0; x < sw && same; ++x) {
            int sx, sy;
            fixtures::StoredFor(k, w, h, x, y, sx, sy);
            // Bytes are compared, not values, so a float sample that happened to be a NaN would
            // still match itself.
            same = Shown(seen.get(), x, y) == Shown(stored.get(), sx, sy);
            EXPECT_TRUE(same) << "pixel " << x << ", " << y;
          }
        }
        if (k != 1) { EXPECT_TRUE(fixtures::PaddingIsZero(seen.get())); }
      }
    }
  }
}

TEST(Orient, KeepsPaletteTransparencyProfileAndResolution) {
  Image stored = fixtures::RandomImage(11, 6, 8, 2);
  // This points into the stored picture and serves as the expected palette below, so that picture
  // has to outlive the loop.
  RGBQUAD* palette = FreeImage_GetPalette(stored.get());
  for (int i = 0; i < 256; ++i) palette[i] = {BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
  BYTE table[256];
  for (int i = 0; i < 256; ++i) table[i] = BYTE(i * 3);
  FreeImage_SetTransparencyTable(stored.get(), table, 256);
  BYTE profile[40];
  for (int i = 0; i < 40; ++i) profile[i] = BYTE(i + 1);
  FreeImage_CreateICCProfile(stored.get(), profile, sizeof profile);
  // The two resolutions differ so that an exchange of the axes shows.
  FreeImage_SetDotsPerMeterX(stored.get(), 1000);
  FreeImage_SetDotsPerMeterY(stored.get(), 2000);
  for (int k = 2; k <= 8; ++k) {
    SCOPED_TRACE(k);
    Image seen(ZEM_Orient(stored.get(), k));
    ASSERT_TRUE(seen);
    EXPECT_EQ(std::memcmp(FreeImage_GetPalette(seen.get()), palette, 256 * sizeof(RGBQUAD)), 0);
    ASSERT_EQ(FreeImage_GetTransparencyCount(seen.get()), 256u);
    EXPECT_EQ(std::memcmp(FreeImage_GetTransparencyTable(seen.get()), table, 256), 0);
    // The size is asserted first, so the comparison after it cannot read past the end of a shorter
    // profile.
    ASSERT_EQ(FreeImage_GetICCProfile(seen.get())->size, sizeof profile);
    EXPECT_EQ(std::memcmp(FreeImage_GetICCProfile(seen.get())->data, profile, sizeof profile), 0);
    // Where the sides exchange, the resolutions go with them: 1000 across and 2000 up become 2000
    // across and 1000 up.
    EXPECT_EQ(FreeImage_GetDotsPerMeterX(seen.get()), k >= 5 ? 2000u : 1000u);
    EXPECT_EQ(FreeImage_GetDotsPerMeterY(seen.get()), k >= 5 ? 1000u : 2000u);
  }
}

TEST(Orient, RefusesWhatItCannotMove) {
  Image picture = fixtures::RandomImage(5, 4, 24, 1);
  // A 24-bit picture can be moved, so only the orientation is at fault here: 0 and 9 lie just
  // outside 1 to 8.
  EXPECT_EQ(ZEM_Orient(picture.get(), 0), nullptr);
  EXPECT_EQ(ZEM_Orient(picture.get(), 9), nullptr);
  EXPECT_EQ(ZEM_Orient(nullptr, 2), nullptr);
  // Orientation 6 is a valid one, so this refusal comes from the depth, where two pixels share a
  // byte.
  Image fourBits = fixtures::RandomImage(5, 4, 4, 1);
  EXPECT_EQ(ZEM_Orient(fourBits.get(), 6), nullptr);
}

}  // namespace
