// The corners' colour chosen by the caller: what each kind of picture takes
// of it, and the default being the picture's own.
#include "support/fixtures.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using fixtures::Image;

namespace {

// Turns small pictures through Turned and checks which value the background colour becomes in each
// pixel type. Most tests read the four corners of the result, which a slanted turn leaves outside
// the picture, and compare them with Four; others compare whole pictures, with the classic turn or
// channel by channel. This constant has alpha 0 and asks for no colour: pictures with alpha get
// transparent corners, and palette pictures need a fully transparent entry or the turn is refused.
const ZEM_Colour kNone = {0, 0, 0, 0};

// A null `background` asks for the picture's own. The Image owns the result and is empty when the
// turn is refused.
Image Turned(FIBITMAP* source, double angle, const ZEM_Colour* background) {
  return Image(ZEM_RotateOnBackground(source, angle, background));
}

// Every corner pixel of `image`, as PixelAt gives it.
std::vector<std::uint32_t> Corners(FIBITMAP* image) {
  const int w = FreeImage_GetWidth(image), h = FreeImage_GetHeight(image);
  return {fixtures::PixelAt(image, 0, 0), fixtures::PixelAt(image, w - 1, 0), fixtures::PixelAt(image, 0, h - 1),
          fixtures::PixelAt(image, w - 1, h - 1)};
}

std::vector<std::uint32_t> Four(std::uint32_t value) { return std::vector<std::uint32_t>(4, value); }

TEST(Background, NoneGivenIsThePicturesOwn) {
  std::mt19937 random(2);
  for (unsigned bpp : {1u, 8u, 24u, 32u}) {
    Image source = fixtures::RandomImage(19, 11, bpp, random());
    for (double angle : {30.0, -100.0, 90.0}) {
      Image classic(ZEM_RotateClassic(source.get(), angle)), own = Turned(source.get(), angle, nullptr);
      ASSERT_TRUE(classic && own);
      // Compares all the bytes, not just the corners, since the background is also blended into
      // the picture's edges. The 90 degree case has no corners and must match too.
      EXPECT_EQ(fixtures::AllBytes(own.get()), fixtures::AllBytes(classic.get())) << bpp << " at " << angle;
    }
  }
}

TEST(Background, ColourPicturesTakeTheColourAndAlpha) {
  Image rgb = fixtures::RandomImage(17, 9, 24, 4);
  const ZEM_Colour teal = {0x10, 0x80, 0x90, 0xFF};
  // The temporary Image lives until the end of the whole statement, so the pointer handed to
  // Corners stays valid while it reads.
  EXPECT_EQ(Corners(Turned(rgb.get(), 30, &teal).get()), Four(0x108090));  // bytes blue, green, red

  Image opaque = fixtures::RandomImage(17, 9, 32, 4);
  for (int y = 0; y < 9; ++y) {
    // Replaces the random alpha so that the source is opaque throughout, and any transparency in
    // the corners must come from the background.
    for (int x = 0; x < 17; ++x) FreeImage_GetScanLine(opaque.get(), y)[4 * x + FI_RGBA_ALPHA] = 255;
  }
  EXPECT_EQ(Corners(Turned(opaque.get(), 30, &teal).get()), Four(0xFF108090));
  EXPECT_EQ(Corners(Turned(opaque.get(), 30, &kNone).get()), Four(0x00FFFFFF)) << "transparent white";
  const ZEM_Colour halfRed = {255, 0, 0, 128};
  // Red stays at its full 255 beside an alpha of 128: the result holds the plain colour, not one
  // multiplied by its alpha.
  EXPECT_EQ(Corners(Turned(opaque.get(), -20, &halfRed).get()), Four(0x80FF0000));
  // Quarter turns have no corners to fill: an exact move, whatever the colour.
  EXPECT_EQ(fixtures::AllBytes(Turned(opaque.get(), 90, &teal).get()),
            fixtures::AllBytes(Image(ZEM_RotateClassic(opaque.get(), 90)).get()));
}

// A colour acts on each channel as a grey background acts on that channel
// alone: every pass, fill and edge takes the channel's own value.
TEST(Background, EachChannelTakesItsOwnValue) {
  std::mt19937 random(12);
  const ZEM_Colour colour = {0x21, 0xC3, 0x7A, 255};
  const BYTE channelValue[3] = {0x7A, 0xC3, 0x21};  // blue, green, red
  for (double angle : {30.0, -12.0, 100.0, 1e-9}) {
    const int w = 5 + int(random() % 90), h = 3 + int(random() % 70);
    Image rgb = fixtures::RandomImage(w, h, 24, random());
    Image turned = Turned(rgb.get(), angle, &colour);
    ASSERT_TRUE(turned);
    for (int k = 0; k < 3; ++k) {
      // Copies one channel into a grey picture of its own, whose turn then gives the expected
      // bytes for that channel.
      Image plane(FreeImage_Allocate(w, h, 8, 0, 0, 0));
      fixtures::SetGreyPalette(plane.get(), false);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
          FreeImage_GetScanLine(plane.get(), y)[x] = FreeImage_GetScanLine(rgb.get(), y)[3 * x + k];
      }
      // In the plane's palette entry i is the grey i, so this colour has an exact match. For blue,
      // 0x7A picks index 122, the same number the colour picture should hold in its blue bytes.
      const ZEM_Colour grey = {channelValue[k], channelValue[k], channelValue[k], 255};
      Image expected = Turned(plane.get(), angle, &grey);
      ASSERT_EQ(FreeImage_GetWidth(expected.get()), FreeImage_GetWidth(turned.get()));
      for (unsigned y = 0; y < FreeImage_GetHeight(turned.get()); ++y) {
        for (unsigned x = 0; x < FreeImage_GetWidth(turned.get()); ++x) {
          ASSERT_EQ(FreeImage_GetScanLine(turned.get(), y)[3 * x + k], FreeImage_GetScanLine(expected.get(), y)[x])
              << "channel " << k << " at " << x << "," << y << ", angle " << angle;
        }
      }
    }
  }
}

TEST(Background, PalettePicturesTakeTheNearestEntry) {
  Image source = fixtures::RandomImage(21, 13, 8, 6);
  RGBQUAD* palette = FreeImage_GetPalette(source.get());
  for (int i = 0; i < 256; ++i) palette[i] = {BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};  // a colour palette
  // The other entries have at most 127 of red, so they miss the 210 asked for below by 83 or more,
  // while this one is off by 10 in red and 5 in green and blue. That leaves no doubt which entry
  // is nearest.
  palette[7] = {10, 10, 200, 0};
  const ZEM_Colour red = {210, 5, 5, 255};
  EXPECT_EQ(Corners(Turned(source.get(), 30, &red).get()), Four(7));

  // "none" needs a fully transparent entry.
  EXPECT_EQ(ZEM_RotationPathOnBackground(source.get(), 30, &kNone), ZEM_REFUSE_NO_CLEAR_ENTRY);
  // The turn itself must agree with the path query above and give no image.
  EXPECT_EQ(Turned(source.get(), 30, &kNone), nullptr);
  // Entry 3 is the one fully transparent entry, so it is what "none" must pick. The table stops at
  // entry 4.
  BYTE table[5] = {255, 255, 255, 0, 255};
  FreeImage_SetTransparencyTable(source.get(), table, 5);
  EXPECT_EQ(Corners(Turned(source.get(), 30, &kNone).get()), Four(3));
  // An opaque colour still goes by nearness once a table exists, and may land on entry 7, beyond
  // the table's end.
  EXPECT_EQ(Corners(Turned(source.get(), 30, &red).get()), Four(7));
}

TEST(Background, OneBitPicturesTakeTheNearerShade) {
  Image source = fixtures::RandomImage(29, 17, 1, 8);  // black first
  const ZEM_Colour black = {0, 0, 0, 255}, lightGrey = {200, 200, 200, 255};
  EXPECT_EQ(Corners(Turned(source.get(), 30, &black).get()), Four(0));
  // 200 is 55 from white and 200 from black, so the white entry wins.
  EXPECT_EQ(Corners(Turned(source.get(), 30, &lightGrey).get()), Four(1));
  EXPECT_EQ(ZEM_RotationPathOnBackground(source.get(), 30, &kNone), ZEM_REFUSE_NO_CLEAR_ENTRY);
}

TEST(Background, DeepSamplesTakeTheColourScaledToTheirRange) {
  Image grey16(FreeImage_AllocateT(FIT_UINT16, 13, 7, 16, 0, 0, 0));
  const ZEM_Colour grey = {0x80, 0x80, 0x80, 0xFF};
  // Scaling a byte to 16 bits multiplies it by 65535 / 255 = 257, and 128 x 257 = 32896, which is
  // 0x8080. The source's own pixels do not matter here, as the corners are the part that is read.
  EXPECT_EQ(Corners(Turned(grey16.get(), 30, &grey).get()), Four(0x8080));
  // The extremes of the widest integers: white is the type's largest value.
  const ZEM_Colour white = {255, 255, 255, 255};
  Image grey32(FreeImage_AllocateT(FIT_UINT32, 13, 7, 32, 0, 0, 0));
  EXPECT_EQ(Corners(Turned(grey32.get(), 30, &white).get()), Four(4294967295u));
  EXPECT_EQ(Corners(Turned(grey32.get(), 30, &grey).get()), Four(2155905152u));  // 128 x 4294967295 / 255
  Image signed32(FreeImage_AllocateT(FIT_INT32, 13, 7, 32, 0, 0, 0));
  // Signed samples run from 0 for black to the largest positive value for white, so the negative
  // half is not used.
  EXPECT_EQ(Corners(Turned(signed32.get(), 30, &white).get()), Four(2147483647u));
  Image rgb16(FreeImage_AllocateT(FIT_RGB16, 13, 7, 48, 0, 0, 0));
  const ZEM_Colour blue = {0, 0, 255, 255};
  Image turned = Turned(rgb16.get(), 30, &blue);
  ASSERT_TRUE(turned);
  // A 48-bit pixel does not fit the 32-bit values that Corners returns, so the first pixel of the
  // bottom row is read through its own type.
  const FIRGB16* corner = reinterpret_cast<const FIRGB16*>(FreeImage_GetScanLine(turned.get(), 0));
  EXPECT_EQ(corner->red, 0);
  EXPECT_EQ(corner->blue, 65535);
  Image floats(FreeImage_AllocateT(FIT_FLOAT, 13, 7, 32, 0, 0, 0));
  Image turnedFloats = Turned(floats.get(), 30, &grey);
  ASSERT_TRUE(turnedFloats);
  // Floating-point samples take white as 1, so a byte of 128 becomes 128 / 255, about 0.502.
  EXPECT_FLOAT_EQ(*reinterpret_cast<const float*>(FreeImage_GetScanLine(turnedFloats.get(), 0)), 128.0f / 255.0f);
}

}  // namespace
