// Pictures with transparency: alpha-weighted blending of 32-bit pictures,
// transparent corners, and palette transparency tables kept.
#include "engine/reference_shears.h"
#include "support/fixtures.h"
#include "transparency.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>

using fixtures::Image;

namespace {

BYTE* PixelPointer(FIBITMAP* image, int x, int y) { return FreeImage_GetScanLine(image, y) + 4 * x; }

// The engine's own angle for a public one: reversed and brought into one turn.
double Internal(double angle) {
  const double reduced = std::fmod(-angle, 360.0);
  return reduced < 0 ? reduced + 360.0 : reduced;
}

// A red disc on a transparent black background, its edge antialiased by
// the share of each pixel that the disc covers (16 samples a pixel).
Image RedLogo(int size) {
  Image image(FreeImage_Allocate(size, size, 32, 0, 0, 0));
  const double centre = size / 2.0, radius = size / 3.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int inside = 0;
      for (int k = 0; k < 16; ++k) {
        const double sx = x + (k % 4 + 0.5) / 4 - centre, sy = y + (k / 4 + 0.5) / 4 - centre;
        inside += sx * sx + sy * sy <= radius * radius;
      }
      BYTE* pixel = PixelPointer(image.get(), x, y);
      const bool any = inside > 0;
      pixel[FI_RGBA_RED] = any ? 217 : 0;
      pixel[FI_RGBA_GREEN] = any ? 31 : 0;
      pixel[FI_RGBA_BLUE] = any ? 33 : 0;
      pixel[FI_RGBA_ALPHA] = BYTE(inside * 255 / 16);
    }
  }
  return image;
}

TEST(Transparency, HalfTransparentEdgesKeepTheirColourAndCornersAreTransparent) {
  Image logo = RedLogo(60);
  for (double angle : {30.0, -12.5, 100.0}) {
    SCOPED_TRACE(angle);
    Image result(ZEM_RotateClassic(logo.get(), angle));
    ASSERT_TRUE(result);
    const int w = FreeImage_GetWidth(result.get()), h = FreeImage_GetHeight(result.get());
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const BYTE* pixel = PixelPointer(result.get(), x, y);
        // Premultiplied colours are whole levels, so the fainter the pixel,
        // the more a level of rounding weighs once divided by its alpha.
        if (pixel[FI_RGBA_ALPHA] < 32) continue;
        const int tolerance = pixel[FI_RGBA_ALPHA] < 128 ? 12 : 6;
        ASSERT_NEAR(pixel[FI_RGBA_RED], 217, tolerance) << x << "," << y;
        ASSERT_NEAR(pixel[FI_RGBA_GREEN], 31, tolerance) << x << "," << y;
        ASSERT_NEAR(pixel[FI_RGBA_BLUE], 33, tolerance) << x << "," << y;
      }
    }
    for (int corner = 0; corner < 4; ++corner) {
      EXPECT_EQ(fixtures::PixelAt(result.get(), corner % 2 ? w - 1 : 0, corner / 2 ? h - 1 : 0), 0x00FFFFFFu)
          << "corner " << corner << " is transparent white";
    }
  }
}

// Alpha everywhere the same 255 or 0 is rotated byte for byte as any other
// 32-bit picture; alpha that varies goes through premultiplied colours.
TEST(Transparency, AlphaCasesFollowTheirRule) {
  enum Alpha { kOpaque, kAllClear, kMixed, kMixedWithHiddenColours };
  std::mt19937 random(3);
  for (Alpha alpha : {kOpaque, kAllClear, kMixed, kMixedWithHiddenColours}) {
    Image source = fixtures::RandomImage(37, 23, 32, random());
    for (int y = 0; y < 23; ++y) {
      for (int x = 0; x < 37; ++x) {
        BYTE* pixel = PixelPointer(source.get(), x, y);
        BYTE& a = pixel[FI_RGBA_ALPHA];
        if (alpha == kOpaque) a = 255;
        if (alpha == kAllClear) a = 0;
        if (alpha == kMixedWithHiddenColours && x % 3 == 0) a = 0;  // random colours under alpha 0
        if (alpha == kMixed && a == 0) std::memset(pixel, 0, 3);
      }
    }
    const bool varying = alpha == kMixed || alpha == kMixedWithHiddenColours;
    ASSERT_EQ(zem::AlphaUseOf(source.get()) == zem::AlphaUse::kVarying, varying);
    for (double angle : {30.0, -20.0, 1e-9}) {
      SCOPED_TRACE(angle);
      Image result(ZEM_RotateClassic(source.get(), angle));
      Image expected(varying ? reference::RotateByShears(source.get(), Internal(angle))
                             : reference::RotateByShearsOn(source.get(), Internal(angle), 255));
      ASSERT_TRUE(result && expected);
      EXPECT_EQ(fixtures::AllBytes(result.get()), fixtures::AllBytes(expected.get())) << "alpha case " << alpha;
      if (!varying) continue;
      for (unsigned y = 0; y < FreeImage_GetHeight(result.get()); ++y) {
        for (unsigned x = 0; x < FreeImage_GetWidth(result.get()); ++x) {
          const std::uint32_t pixel = fixtures::PixelAt(result.get(), x, y);
          if (pixel >> 24 == 0) { ASSERT_EQ(pixel, 0x00FFFFFFu) << "fully transparent pixels are transparent white"; }
        }
      }
    }
    // Quarter turns stay exact moves.
    Image turned(ZEM_RotateClassic(source.get(), 180));
    EXPECT_EQ(fixtures::PixelAt(turned.get(), 0, 0), fixtures::PixelAt(source.get(), 36, 22));
  }
}

// An 8-bit picture of a few indices, one of them fully transparent and one
// half transparent.
Image PaletteWithTransparency(bool colours) {
  std::mt19937 random(9);
  Image image(FreeImage_Allocate(31, 19, 8, 0, 0, 0));
  fixtures::SetGreyPalette(image.get(), false);
  RGBQUAD* palette = FreeImage_GetPalette(image.get());
  for (int i = 0; colours && i < 256; ++i) palette[i] = {BYTE(random()), BYTE(random()), BYTE(random()), 0};
  BYTE table[8] = {255, 255, 255, 255, 255, 0, 128, 255};
  FreeImage_SetTransparencyTable(image.get(), table, 8);
  const int used[] = {1, 5, 6, 200};
  for (int y = 0; y < 19; ++y) {
    for (int x = 0; x < 31; ++x) fixtures::SetPixel(image.get(), x, y, used[random() % 4]);
  }
  return image;
}

TEST(Transparency, PalettePicturesKeepTheirTableAndIndicesOnATransparentBackground) {
  for (bool colours : {false, true}) {
    Image source = PaletteWithTransparency(colours);
    for (double angle : {30.0, -7.0, 100.0, 90.0, 360.0}) {
      SCOPED_TRACE(angle);
      Image result(ZEM_RotateClassic(source.get(), angle));
      ASSERT_TRUE(result);
      ASSERT_EQ(FreeImage_GetTransparencyCount(result.get()), 8u);
      EXPECT_EQ(
          std::memcmp(FreeImage_GetTransparencyTable(result.get()), FreeImage_GetTransparencyTable(source.get()), 8),
          0);
      std::set<int> seen;
      for (unsigned y = 0; y < FreeImage_GetHeight(result.get()); ++y) {
        for (int v : fixtures::RowValues(result.get(), y)) seen.insert(v);
      }
      EXPECT_EQ(seen, (std::set<int>{1, 5, 6, 200})) << "indices are moved, never blended";
      if (std::fmod(angle, 90.0) != 0) {
        EXPECT_EQ(fixtures::PixelAt(result.get(), 0, 0), 5u) << "corners are the clear index";
      }
    }
  }
}

// Without a fully transparent entry the corners stay the entry nearest to
// white.
TEST(Transparency, PaletteWithoutAClearEntryKeepsTheWhiteBackground) {
  Image source = fixtures::RandomImage(20, 12, 8, 5);
  BYTE table[2] = {255, 90};
  FreeImage_SetTransparencyTable(source.get(), table, 2);
  Image result(ZEM_RotateClassic(source.get(), 30));
  EXPECT_EQ(fixtures::PixelAt(result.get(), 0, 0), 255u);
}

// A 1-bit picture whose table makes one entry fully transparent fills its
// corners with that entry, whichever shade it is.
TEST(Transparency, OneBitPictureFillsWithItsTransparentEntry) {
  for (int clear : {0, 1}) {
    Image source = fixtures::RandomImage(29, 17, 1, 12);
    BYTE table[2] = {255, 255};
    table[clear] = 0;
    FreeImage_SetTransparencyTable(source.get(), table, 2);
    for (double angle : {30.0, -100.0}) {
      Image result(ZEM_RotateClassic(source.get(), angle));
      ASSERT_TRUE(result);
      const int w = FreeImage_GetWidth(result.get()), h = FreeImage_GetHeight(result.get());
      for (int corner = 0; corner < 4; ++corner) {
        EXPECT_EQ(fixtures::PixelAt(result.get(), corner % 2 ? w - 1 : 0, corner / 2 ? h - 1 : 0), unsigned(clear))
            << "clear entry " << clear << ", angle " << angle << ", corner " << corner;
      }
      ASSERT_EQ(FreeImage_GetTransparencyCount(result.get()), 2u);
      EXPECT_EQ(FreeImage_GetTransparencyTable(result.get())[clear], 0);
    }
  }
}

}  // namespace
