// What other programs see of a result, through real files: no second turn
// in a viewer, profiles kept, every frame, the quality and flattening the
// user asks for, resolution on a picture's side, and honest refusals.
#include "support/fixtures.h"
#include "support/program_folder.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <cstring>
#include <string>
#include <vector>

using fixtures::Image;

namespace {

using CliOutput = ProgramFolder;

// Goes by the file's content, not its ending. The Image is null when the file cannot be read,
// which callers check where it matters.
Image Load(const std::string& path) {
  return Image(FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), 0));
}

// Gives -1 for a file that is not there, which an empty file's 0 could not be confused with.
long SizeOf(const std::string& path) {
  struct stat about {};
  return stat(path.c_str(), &about) == 0 ? long(about.st_size) : -1;
}

// A picture with detail everywhere, which lossy writers must work at.
Image Detailed(int width, int height) {
  Image picture(FreeImage_Allocate(width, height, 24, 0, 0, 0));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Plain arithmetic instead of random numbers, so every run gets the same bytes. The three
      // shifts make the channels differ: at x = 1, y = 0, v is 7 + 13 = 20, which gives the pixel
      // 0x000214.
      const unsigned v = unsigned((x * x + 3 * y * y + x * y) * 7 + (x ^ y) * 13);
      fixtures::SetPixel(picture.get(), x, y, (v & 0xFF) | ((v >> 3) & 0xFF) << 8 | ((v >> 6) & 0xFF) << 16);
    }
  }
  return picture;
}

// The orientation a viewer reads from a file: its EXIF Orientation, 0
// when it has none.
int OrientationOf(FIBITMAP* image) {
  FITAG* tag = nullptr;
  // The tag found stays the property of the image, so it is not deleted here. Its value is read as
  // a WORD because EXIF stores Orientation as a 16-bit number.
  if (!FreeImage_GetMetadata(FIMD_EXIF_MAIN, image, "Orientation", &tag) || !tag) return 0;
  return *static_cast<const WORD*>(FreeImage_GetTagValue(tag));
}

TEST_F(CliOutput, AnUprightResultSaysSoInEveryFormatThatCarriesExif) {
  Image photo = Detailed(40, 24);
  fixtures::SetRawOrientation(photo.get(), 6, true);
  Save(photo.get(), FIF_JPEG, "camera.jpg");
  // Makes sure the input really carries the tag. Had the JPEG writer dropped it, the checks below
  // would say nothing about how the program treats it.
  ASSERT_EQ(OrientationOf(Load(Path("camera.jpg")).get()), 6);
  for (const char* name : {"out.jpg", "out.webp"}) {
    SCOPED_TRACE(name);
    const Outcome run = Zem({"-o", name, "camera.jpg", "30"});
    ASSERT_EQ(run.status, 0) << run.err;
    Image result = Load(Path(name));
    ASSERT_TRUE(result);
    const int orientation = OrientationOf(result.get());
    // 1 is EXIF's value for upright, and 0 is this helper's answer for no tag; a viewer turns the
    // picture for neither.
    EXPECT_TRUE(orientation == 1 || orientation == 0) << orientation;
    // Stored 40 x 24, the photo is shown 24 x 40. Turned by 30 degrees that is about 41 wide and
    // 47 high; without the upright step it would be 47 wide and 41 high.
    EXPECT_GT(FreeImage_GetHeight(result.get()), FreeImage_GetWidth(result.get())) << "turned upright first";
  }
}

// A display RGB profile that the PNG codec accepts.
std::vector<BYTE> ValidProfile() {
  // The smallest profile that will do: the 128-byte ICC header and a 4-byte tag count of zero. ICC
  // numbers are big-endian, so a length of 132 fills just the last byte of the size field,
  // profile[3].
  std::vector<BYTE> profile(132, 0);
  profile[3] = 132;
  std::memcpy(&profile[8], "\x02\x10\x00\x00mntrRGB XYZ ", 16);
  std::memcpy(&profile[36], "acsp", 4);
  const BYTE d50[12] = {0, 0, 0xF6, 0xD6, 0, 1, 0, 0, 0, 0, 0xD3, 0x2D};
  std::memcpy(&profile[68], d50, 12);
  return profile;
}

// Copies the bytes out, so the result stays valid after a temporary image passed in is gone. An
// image with no profile gives an empty vector.
std::vector<BYTE> ProfileOf(FIBITMAP* image) {
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(image);
  const BYTE* data = static_cast<const BYTE*>(profile->data);
  return std::vector<BYTE>(data, data + profile->size);
}

TEST_F(CliOutput, APngsProfileReachesTheTiffAndThePng) {
  std::vector<BYTE> profile = ValidProfile();
  Image picture = Detailed(20, 12);
  FreeImage_CreateICCProfile(picture.get(), profile.data(), long(profile.size()));
  Save(picture.get(), FIF_PNG, "srgb.png");
  Image reread = Load(Path("srgb.png"));
  // Guards the premise of this test: FreeImage does not hand over a PNG's profile, so one found in
  // the result was fetched by the program. Should this fail with a newer library, the checks below
  // would no longer show that.
  ASSERT_EQ(ProfileOf(reread.get()).size(), 0u) << "the library reads PNG profiles itself now";
  const Outcome run = Zem({"srgb.png", "30"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ProfileOf(Load(Path("rotated.tif")).get()), profile);
  // The library's PNG reader drops what its writer stored, so the PNG
  // result is looked at through a second run.
  const Outcome png = Zem({"-o", "out.png", "srgb.png", "30"});
  ASSERT_EQ(png.status, 0) << png.err;
  // The second run reads the profile out of out.png and puts it in a TIFF, where the library can
  // see it. This leans on the PNG-to-TIFF path checked just above.
  const Outcome again = Zem({"-o", "again.tif", "out.png", "30"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ProfileOf(Load(Path("again.tif")).get()), profile);
}

TEST_F(CliOutput, AProfileThePngWriterWouldRefuseIsLeftOutWithAWarning) {
  // Each is a profile libpng refuses to store, failing the whole write.
  const std::pair<const char*, std::pair<std::size_t, BYTE>> damages[] = {
      {"a length that is not the profile's", {3, 200}},
      {"a PCS illuminant other than D50", {70, 0xF3}},
      {"a rendering intent past 16 bits", {65, 1}},
      {"an abstract profile", {12, 'a'}},  // "abst" in place of "mntr" ...
      {"a PCS that is neither XYZ nor Lab", {20, 'Q'}},
  };
  // Each damage is an offset into the valid profile and the byte to put there. {3, 200}, for
  // example, makes the profile claim 200 bytes while it still holds 132.
  for (const auto& [what, damage] : damages) {
    SCOPED_TRACE(what);
    Image picture = Detailed(20, 12);
    std::vector<BYTE> damaged = ValidProfile();
    damaged[damage.first] = damage.second;
    // The value 'a' doubles as the mark of the abstract-profile case, whose class needs all four
    // letters replaced. Another damage that used the byte 'a' would have its class overwritten
    // too.
    if (damage.second == 'a') std::memcpy(&damaged[12], "abst", 4);
    FreeImage_CreateICCProfile(picture.get(), damaged.data(), long(damaged.size()));
    // The damaged profile travels in a TIFF, since a PNG input could not be written with it.
    Save(picture.get(), FIF_TIFF, "damaged.tif");
    const Outcome run = Zem({"-o", "out.png", "damaged.tif", "30"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The run still succeeds: the profile is dropped with a warning and the picture is written, as
    // the load below confirms.
    EXPECT_NE(run.err.find("out.png: warning: the picture's colour profile is damaged"), std::string::npos) << run.err;
    EXPECT_TRUE(Load(Path("out.png")));
  }
}

// An 8-bit grey TIFF whose Orientation tag is `orientation`, its rows
// numbered from the top.
void WriteOrientedTiff(const std::string& path, int width, int height, int orientation) {
  // A failed ASSERT leaves this helper and not the test that called it; the test then runs on and
  // fails at a later check.
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_TRUE(tiff);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
  std::vector<BYTE> row(width);
  for (int y = 0; y < height; ++y) {
    // The row goes in the upper four bits and the column in the lower four, so up to 16 x 16 every
    // pixel is unique and a wrong turn or mirroring shows. Column 5 of row 3 is 53, or 0x35.
    for (int x = 0; x < width; ++x) row[x] = BYTE(y * 16 + x);
    TIFFWriteScanline(tiff, row.data(), y, 0);
  }
  TIFFClose(tiff);
}

TEST_F(CliOutput, ATiffsOrientationTagIsApplied) {
  // Both files hold the same samples and differ in the tag alone, so stored.tif serves as the
  // reference for the pixels before any orientation is applied.
  WriteOrientedTiff(Path("sideways.tif"), 6, 4, 6);
  WriteOrientedTiff(Path("stored.tif"), 6, 4, 1);
  // Orientation 6: the stored top row is shown as the right-hand column.
  const Outcome run = Zem({"sideways.tif", "90"});
  ASSERT_EQ(run.status, 0) << run.err;
  Image result = Load(Path("rotated.tif"));
  ASSERT_TRUE(result);
  // Shown 4 x 6, then a quarter turn counter-clockwise: the stored picture
  // as it was, 6 x 4.
  Image stored = Load(Path("stored.tif"));
  ASSERT_EQ(FreeImage_GetWidth(result.get()), 6u);
  ASSERT_EQ(FreeImage_GetHeight(result.get()), 4u);
  // The quarter turn counter-clockwise cancels the clockwise one that orientation 6 asks for. If
  // the tag were ignored, the result would be 4 x 6 instead.
  EXPECT_EQ(fixtures::AllBytes(result.get()), fixtures::AllBytes(stored.get()));
  const Outcome tilted = Zem({"sideways.tif", "30"});
  ASSERT_EQ(tilted.status, 0) << tilted.err;
  // The expected picture is made in the same two steps: -90 sets it upright, then 30 turns it. The
  // inner Image is a temporary that lives until the outer call has returned, so its bitmap is
  // freed and not leaked.
  Image expected(ZEM_RotateClassic(Image(ZEM_RotateClassic(stored.get(), -90)).get(), 30));
  EXPECT_EQ(fixtures::AllBytes(Load(Path("rotated.tif")).get()), fixtures::AllBytes(expected.get()));
}

TEST_F(CliOutput, QualityIsTheUsersOrTheInputsOwn) {
  Image photo = Detailed(160, 120);
  Save(photo.get(), FIF_PNG, "detail.png");
  for (const char* name : {"x.jpg", "x.webp", "x.jp2"}) {
    SCOPED_TRACE(name);
    // The text after the dot becomes the ending, so "x.jpg" gives fine.jpg and rough.jpg.
    ASSERT_EQ(Zem({"-q", "95", "-o", std::string("fine.") + (std::strchr(name, '.') + 1), "detail.png", "30"}).status,
              0);
    ASSERT_EQ(
        Zem({"--quality=50", "-o", std::string("rough.") + (std::strchr(name, '.') + 1), "detail.png", "30"}).status,
        0);
    const long fine = SizeOf(Path(std::string("fine.") + (std::strchr(name, '.') + 1)));
    const long rough = SizeOf(Path(std::string("rough.") + (std::strchr(name, '.') + 1)));
    // Whole-number form of "at least 1.3 times as large". A -q that was ignored would give two
    // files of equal size and fail.
    EXPECT_GE(fine * 10, rough * 13) << fine << " against " << rough;
  }
  // A quality-96 JPEG comes back at 96 without -q: as large as -q 96 gives.
  ASSERT_TRUE(FreeImage_Save(FIF_JPEG, photo.get(), Path("q96.jpg").c_str(), 96));
  ASSERT_EQ(Zem({"-o", "kept.jpg", "q96.jpg", "30"}).status, 0);
  ASSERT_EQ(Zem({"-q", "96", "-o", "asked.jpg", "q96.jpg", "30"}).status, 0);
  // Equal bytes show more than equal sizes: the input's own quality was found and used just as an
  // explicit -q 96 would be.
  EXPECT_EQ(ReadFile(Path("kept.jpg")), ReadFile(Path("asked.jpg")));
  // Any other input: 90.
  ASSERT_EQ(Zem({"-o", "plain.jpg", "detail.png", "30"}).status, 0);
  ASSERT_EQ(Zem({"-q", "90", "-o", "ninety.jpg", "detail.png", "30"}).status, 0);
  EXPECT_EQ(ReadFile(Path("plain.jpg")), ReadFile(Path("ninety.jpg")));
}

// 60 x 40: the left half red at alpha 128, the right half opaque blue.
Image HalfTransparent() {
  Image picture(FreeImage_Allocate(60, 40, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
  for (int y = 0; y < 40; ++y) {
    // The values are 0xAARRGGBB: 0x80 is the alpha of the red half, 0xFF that of the blue.
    for (int x = 0; x < 60; ++x) fixtures::SetPixel(picture.get(), x, y, x < 30 ? 0x80FF0000u : 0xFF0000FFu);
  }
  return picture;
}

TEST_F(CliOutput, AnOpaqueBackgroundFlattensWhatTheFormatCannotHold) {
  Save(HalfTransparent().get(), FIF_PNG, "half.png");
  const Outcome refused = Zem({"-o", "x.jpg", "half.png", "30"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("add -b white"), std::string::npos) << refused.err;
  // The refusal comes before any output is created, so the input is still the one file in the
  // folder.
  EXPECT_EQ(Listing(), std::vector<std::string>{"half.png"});

  const Outcome flat = Zem({"-b", "white", "-o", "x.ppm", "half.png", "30"});  // lossless, to look at exactly
  ASSERT_EQ(flat.status, 0) << flat.err;
  Image result = Load(Path("x.ppm"));
  ASSERT_EQ(FreeImage_GetBPP(result.get()), 24u);
  const int w = FreeImage_GetWidth(result.get()), h = FreeImage_GetHeight(result.get());
  EXPECT_EQ(fixtures::ColourAt(result.get(), 0, 0) & 0xFFFFFF, 0xFFFFFFu) << "white corners";
  EXPECT_EQ(fixtures::ColourAt(result.get(), w - 1, h - 1) & 0xFFFFFF, 0xFFFFFFu);
  // Half red over white inside the left half, opaque blue inside the right.
  const unsigned left = fixtures::ColourAt(result.get(), w / 2 - 8, h / 2) & 0xFFFFFF;
  // The seam between the halves passes through the centre, tilted by 30 degrees. Eight pixels to
  // either side is about 7 pixels away from it, too far for blending across the seam to touch the
  // samples.
  const unsigned right = fixtures::ColourAt(result.get(), w / 2 + 8, h / 2) & 0xFFFFFF;
  // Red at alpha 128 over white: red stays 255, while green and blue become 255 x (255 - 128) /
  // 255 = 127, or 0x7F.
  EXPECT_EQ(left, 0xFF7F7Fu);
  EXPECT_EQ(right, 0x0000FFu);
  const Outcome jpeg = Zem({"-b", "white", "-o", "x.jpg", "half.png", "30"});
  EXPECT_EQ(jpeg.status, 0) << jpeg.err;
  const Outcome clear = Zem({"-b", "none", "-o", "y.jpg", "half.png", "30"});
  // A background of none is not opaque, so there is nothing to flatten over and JPEG is refused as
  // it is without -b.
  EXPECT_EQ(clear.status, 1);
}

// A 40 x 30 palette picture of three colours, entry 3 clear when
// `withClearEntry`.
Image Sticker(bool withClearEntry) {
  Image picture(FreeImage_Allocate(40, 30, 8, 0, 0, 0));
  RGBQUAD* palette = FreeImage_GetPalette(picture.get());
  // RGBQUAD lists blue first, so entry 1 is red, entry 2 blue and entry 3 green.
  palette[1] = {0, 0, 255, 0};
  palette[2] = {255, 0, 0, 0};
  palette[3] = {0, 255, 0, 0};
  for (int y = 0; y < 30; ++y) {
    // Every seventh diagonal is entry 3, starting at (0, 0); the rest is entry 1 on the left half
    // and entry 2 on the right.
    for (int x = 0; x < 40; ++x) fixtures::SetPixel(picture.get(), x, y, (x + y) % 7 == 0 ? 3 : x < 20 ? 1 : 2);
  }
  if (withClearEntry) {
    // The table is indexed by palette entry, so clearing entry 3 takes values for the three before
    // it as well.
    BYTE table[4] = {255, 255, 255, 0};
    FreeImage_SetTransparencyTable(picture.get(), table, 4);
  }
  return picture;
}

TEST_F(CliOutput, APalettesTransparencyIsNeverLostSilently) {
  Save(Sticker(true).get(), FIF_PNG, "sticker.png");
  const Outcome refused = Zem({"-o", "x.jpg", "sticker.png", "30"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("JPEG cannot store transparency"), std::string::npos) << refused.err;
  const Outcome bmp = Zem({"-o", "x.bmp", "sticker.png", "30"});
  EXPECT_EQ(bmp.status, 1) << "BMP keeps no transparency table";
  const Outcome flat = Zem({"-b", "#000000", "-o", "x.bmp", "sticker.png", "30"});
  ASSERT_EQ(flat.status, 0) << flat.err;
  Image result = Load(Path("x.bmp"));
  EXPECT_EQ(FreeImage_GetBPP(result.get()), 8u) << "still a palette";
  EXPECT_EQ(fixtures::ColourAt(result.get(), 0, 0) & 0xFFFFFF, 0u) << "the clear entry over black";
  const Outcome gif = Zem({"-o", "x.gif", "sticker.png", "30"});
  ASSERT_EQ(gif.status, 0) << gif.err;
  // The count is the table's length, not the number of clear entries: it has to be at least 4 to
  // reach entry 3.
  EXPECT_GT(FreeImage_GetTransparencyCount(Load(Path("x.gif")).get()), 3u);
}

TEST_F(CliOutput, FullColourBlendsAPalettePicture) {
  Save(Sticker(false).get(), FIF_GIF, "icon.gif");
  const Outcome hint = Zem({"-b", "none", "icon.gif", "30"});
  EXPECT_EQ(hint.status, 1);
  // The refusal of -b none has to name the option that gets round it, which the next run then
  // uses.
  EXPECT_NE(hint.err.find("--full-colour"), std::string::npos) << hint.err;

  const Outcome run = Zem({"--full-colour", "icon.gif", "30"});
  ASSERT_EQ(run.status, 0) << run.err;
  Image result = Load(Path("rotated.tif"));
  ASSERT_EQ(FreeImage_GetBPP(result.get()), 24u);
  // Blended: colours that are none of the palette's three (nor the white corners).
  int madeUp = 0;
  for (unsigned y = 0; y < FreeImage_GetHeight(result.get()); ++y) {
    for (unsigned x = 0; x < FreeImage_GetWidth(result.get()); ++x) {
      const unsigned c = fixtures::ColourAt(result.get(), int(x), int(y)) & 0xFFFFFF;
      // Adds one for each pixel that is neither white nor one of the three palette colours. A turn
      // that merely picked the nearest entry would count none.
      madeUp += c != 0xFFFFFFu && c != 0x0000FFu && c != 0xFF0000u && c != 0x00FF00u;
    }
  }
  EXPECT_GT(madeUp, 100);
  // With a clear entry: 32 bits, see-through where the entry was.
  Save(Sticker(true).get(), FIF_PNG, "sticker.png");
  ASSERT_EQ(Zem({"--full-colour", "-o", "clear.png", "sticker.png", "90"}).status, 0);
  Image clear = Load(Path("clear.png"));
  // A quarter turn leaves no corners to fill, so the alpha channel can only come from the
  // palette's clear entry. The same option gave 24 bits above, where no entry was clear.
  ASSERT_EQ(FreeImage_GetBPP(clear.get()), 32u);
}

// A 1-bit TIFF of `width` x `height` at `x` by `y` dots per inch.
void WriteFax(const std::string& path, int width, int height, float x, float y) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_TRUE(tiff);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, x);
  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, y);
  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  // Eight pixels to a byte, rounded up so that a width that is no multiple of 8 still gets its
  // last bits; 64 pixels take 8 bytes.
  std::vector<BYTE> row((width + 7) / 8);
  for (int r = 0; r < height; ++r) {
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = BYTE(r * 37 + i * 11);
    TIFFWriteScanline(tiff, row.data(), r, 0);
  }
  TIFFClose(tiff);
}

void ExpectDpi(const std::string& path, float x, float y) {
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  ASSERT_TRUE(tiff);
  float rx = 0, ry = 0;
  uint16_t unit = 0;
  TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &rx);
  TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &ry);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  TIFFClose(tiff);
  // The unit is the writer's choice, so a value per centimetre is brought back to inches first.
  // The tolerance of 0.5 allows for rounding on the way: FreeImage keeps whole dots per metre,
  // where 98 dpi becomes 3858, or 97.99.
  const float perInch = unit == RESUNIT_CENTIMETER ? 2.54f : 1.0f;
  EXPECT_NEAR(rx * perInch, x, 0.5);
  EXPECT_NEAR(ry * perInch, y, 0.5);
}

TEST_F(CliOutput, ResolutionFollowsThePictureOntoItsSide) {
  WriteFax(Path("fax.tif"), 64, 40, 204, 98);
  // The two resolutions swap when the turn is nearer to a quarter turn than to none or a half. So
  // 80 swaps them like 90, while 30 and 180 leave 204 by 98 as it was.
  const struct {
    const char* angle;
    float x, y;
  } cases[] = {{"90", 98, 204}, {"-90", 98, 204}, {"80", 98, 204}, {"180", 204, 98}, {"30", 204, 98}, {"270", 98, 204}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    const Outcome run = Zem({"fax.tif", c.angle});
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectDpi(Path("rotated.tif"), c.x, c.y);
    // Cropped, the turn is made whole and cut: the same resolution.
    const Outcome cropped = Zem({"fax.tif", c.angle, "--crop=same"});
    ASSERT_EQ(cropped.status, 0) << cropped.err;
    ExpectDpi(Path("rotated.tif"), c.x, c.y);
  }
}

TEST_F(CliOutput, EveryFrameOfAnAnimationBecomesAPage) {
  FIMULTIBITMAP* animation = FreeImage_OpenMultiBitmap(FIF_GIF, Path("moving.gif").c_str(), TRUE, FALSE, FALSE, 0);
  ASSERT_TRUE(animation);
  // The page is encoded into the book as it is appended, so the temporary image may be freed
  // straight after.
  for (int i = 0; i < 3; ++i) FreeImage_AppendPage(animation, fixtures::RandomImage(12, 9, 8, i).get());
  // Closing is what writes the file, so its result has to be checked before the program is given
  // the file.
  ASSERT_TRUE(FreeImage_CloseMultiBitmap(animation, 0));
  const Outcome run = Zem({"moving.gif", "30"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  FIMULTIBITMAP* book = FreeImage_OpenMultiBitmap(FIF_TIFF, Path("rotated.tif").c_str(), FALSE, TRUE, FALSE, 0);
  ASSERT_TRUE(book);
  EXPECT_EQ(FreeImage_GetPageCount(book), 3);
  FreeImage_CloseMultiBitmap(book, 0);

  const Outcome single = Zem({"-o", "still.png", "moving.gif", "30"});
  ASSERT_EQ(single.status, 0) << single.err;
  // Losing frames is no failure: the status stays 0, and the warning tells how many pages the
  // input had.
  EXPECT_NE(single.err.find("still.png: warning:"), std::string::npos) << single.err;
  EXPECT_NE(single.err.find("first of the input's 3 pages"), std::string::npos) << single.err;
}

// Frame `i` of a GIF, as stored.
Image StoredFrame(const std::string& path, int i) {
  // Opened without the playback flag, so a frame comes with its own size and palette, not drawn
  // over the frames before it.
  FIMULTIBITMAP* book = FreeImage_OpenMultiBitmap(FIF_GIF, path.c_str(), FALSE, TRUE, FALSE, 0);
  if (!book) return nullptr;
  FIBITMAP* frame = FreeImage_LockPage(book, i);
  // A locked page belongs to the book, so it is cloned before it is unlocked and the book closed.
  // The FALSE on unlocking says that the page was not changed.
  Image copy(frame ? FreeImage_Clone(frame) : nullptr);
  if (frame) FreeImage_UnlockPage(book, frame, FALSE);
  FreeImage_CloseMultiBitmap(book, 0);
  return copy;
}

void SetShortTag(FIBITMAP* image, const char* key, WORD value) {
  FITAG* tag = FreeImage_CreateTag();
  FreeImage_SetTagKey(tag, key);
  FreeImage_SetTagType(tag, FIDT_SHORT);
  FreeImage_SetTagCount(tag, 1);
  // The length is in bytes: one SHORT of 2. Type, count and length must be set before the value,
  // because FreeImage checks them against each other and copies that many bytes.
  FreeImage_SetTagLength(tag, 2);
  FreeImage_SetTagValue(tag, &value);
  FreeImage_SetMetadata(FIMD_ANIMATION, image, key, tag);
  // The image keeps its own copy of the tag, so this one is still ours to delete.
  FreeImage_DeleteTag(tag);
}

TEST_F(CliOutput, AGifKeepsItsAnimationEachStoredFrameTurnedWhenTheyCoverThePicture) {
  FIMULTIBITMAP* animation = FreeImage_OpenMultiBitmap(FIF_GIF, Path("moving.gif").c_str(), TRUE, FALSE, FALSE, 0);
  ASSERT_TRUE(animation);
  std::vector<Image> frames;
  for (int i = 0; i < 3; ++i) {
    frames.push_back(Sticker(i == 1));
    // The frames share the same indices, so entry 1 gets a green of 0, 80 and 160 to tell their
    // palettes apart. The middle frame alone has a clear entry.
    FreeImage_GetPalette(frames.back().get())[1].rgbGreen = BYTE(80 * i);
    FreeImage_AppendPage(animation, frames.back().get());
  }
  ASSERT_TRUE(FreeImage_CloseMultiBitmap(animation, 0));
  const Outcome run = Zem({"-o", "turned.gif", "moving.gif", "30"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The reference starts from the frame as read back from moving.gif, so whatever the GIF writer
    // changed is on both sides of the comparison.
    Image expected(ZEM_RotateClassic(StoredFrame(Path("moving.gif"), i).get(), 30));
    Image frame = StoredFrame(Path("turned.gif"), i);
    ASSERT_TRUE(frame);
    EXPECT_EQ(fixtures::AllBytes(frame.get()), fixtures::AllBytes(expected.get()));
  }

  // A frame that covers part of the picture: every frame as it is shown,
  // each of the whole picture.
  animation = FreeImage_OpenMultiBitmap(FIF_GIF, Path("patch.gif").c_str(), TRUE, FALSE, FALSE, 0);
  ASSERT_TRUE(animation);
  FreeImage_AppendPage(animation, frames[0].get());
  Image patch = fixtures::RandomImage(10, 8, 8, 4);
  // The position must be set before the page is appended, since it is encoded at that point. At
  // (5, 3) the 10 x 8 patch lies well inside the 40 x 30 first frame.
  SetShortTag(patch.get(), "FrameLeft", 5);
  SetShortTag(patch.get(), "FrameTop", 3);
  FreeImage_AppendPage(animation, patch.get());
  ASSERT_TRUE(FreeImage_CloseMultiBitmap(animation, 0));
  const Outcome partial = Zem({"-o", "patched.gif", "patch.gif", "30"});
  ASSERT_EQ(partial.status, 0) << partial.err;
  EXPECT_EQ(partial.err, "");
  for (int i = 0; i < 2; ++i) {
    Image frame = StoredFrame(Path("patched.gif"), i);
    ASSERT_TRUE(frame);
    // Both GIFs have a 40 x 30 first frame, so each frame here must be as wide as that picture
    // turned by 30 degrees. A patch turned on its own would be far narrower.
    EXPECT_EQ(FreeImage_GetWidth(frame.get()), FreeImage_GetWidth(StoredFrame(Path("turned.gif"), 0).get()));
  }
}

TEST_F(CliOutput, ASingleFormatGetsPageOneAndAWarning) {
  Image first = fixtures::RandomImage(10, 10, 24, 1), second(FreeImage_AllocateT(FIT_COMPLEX, 6, 4, 128, 0, 0, 0));
  FIMULTIBITMAP* book = FreeImage_OpenMultiBitmap(FIF_TIFF, Path("book.tif").c_str(), TRUE, FALSE, FALSE, 0);
  ASSERT_TRUE(book);
  FreeImage_AppendPage(book, first.get());
  FreeImage_AppendPage(book, second.get());  // would fail the run if it were turned
  ASSERT_TRUE(FreeImage_CloseMultiBitmap(book, 0));
  const Outcome run = Zem({"-o", "x.png", "book.tif", "30"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "zem_rot: x.png: warning: holds one picture, so only the first of the input's 2 pages is turned and "
            "written (1 left out); write a TIFF to keep them all\n");
  Image expected(ZEM_RotateClassic(first.get(), 30));
  // PNG is lossless, so the first page must match the in-process turn byte for byte.
  EXPECT_EQ(fixtures::AllBytes(Load(Path("x.png")).get()), fixtures::AllBytes(expected.get()));
}

TEST_F(CliOutput, ASoundPageOfAKindTheLibraryCannotReadSaysSo) {
  TIFF* tiff = TIFFOpen(Path("double.tif").c_str(), "w");
  ASSERT_TRUE(tiff);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 4);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 64);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Four pixels of three samples each make the 12 doubles of one row, interleaved as
  // PLANARCONFIG_CONTIG says.
  std::vector<double> row(12, 0.5);
  for (int y = 0; y < 3; ++y) TIFFWriteScanline(tiff, row.data(), y, 0);
  TIFFClose(tiff);
  const Outcome run = Zem({"double.tif", "30"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "zem_rot: double.tif: holds 64-bit floating-point RGB samples, which the image library cannot read; "
            "convert it to 8 or 16-bit samples first\n");
  // A damaged file of the same kind is still called damaged.
  std::string cut = ReadFile(Path("double.tif"));
  // Forty bytes hold the 8-byte header and less than one row of 96 bytes. The directory that
  // describes the samples, which libtiff writes after the pixel data, is cut off.
  WriteText("cut.tif", cut.substr(0, 40));
  const Outcome damaged = Zem({"cut.tif", "30"});
  EXPECT_EQ(damaged.status, 1);
  // Checks just that the message is not the one for an unsupported kind; its exact wording is left
  // open.
  EXPECT_EQ(damaged.err.find("which the image library cannot read"), std::string::npos) << damaged.err;
}

}  // namespace
