// rotated.tif as whole runs write it: grey TIFFs without a SamplesPerPixel
// tag blended as grey, real transparency tables kept, the camera's tags
// kept, compressions the picture cannot take refused before turning.
#include "support/fixtures.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

using fixtures::Image;

namespace {

using CliTiff = ProgramFolder;

// An 8-bit grey TIFF whose directory has no SamplesPerPixel tag, as Pillow
// and tiffcp write them: left half black, right half 200, on `pages` pages.
void WriteGreyWithoutSamplesTag(const std::string& path, int pages) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  // A failed ASSERT leaves only this helper, not the test that called it; the caller goes on and
  // then fails at its own checks.
  ASSERT_TRUE(tiff);
  for (int page = 0; page < pages; ++page) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 40);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 30);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // One strip holds the whole page, as the height is 30 rows too.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 30);
    std::vector<std::uint8_t> row(40);
    for (int x = 0; x < 40; ++x) row[std::size_t(x)] = x < 20 ? 0 : 200;
    for (int y = 0; y < 30; ++y) TIFFWriteScanline(tiff, row.data(), std::uint32_t(y), 0);
    // Ends the page and starts an empty directory, so the next page has to set all its tags again.
    TIFFWriteDirectory(tiff);
  }
  TIFFClose(tiff);
}

// Reads the tag through libtiff, as the file holds it. A directory without the tag gives the
// default, 1; a file that does not open or a page that does not exist gives 0, which no valid
// picture has.
std::uint16_t SamplesPerPixel(const std::string& path, int page) {
  std::uint16_t samples = 0;
  if (TIFF* tiff = TIFFOpen(path.c_str(), "r")) {
    if (TIFFSetDirectory(tiff, tdir_t(page))) TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFClose(tiff);
  }
  return samples;
}

TEST_F(CliTiff, AGreyTiffWithoutASamplesTagIsBlendedAndWrittenAsOneSample) {
  for (int pages : {1, 2}) {
    SCOPED_TRACE(std::to_string(pages) + " page(s)");
    WriteGreyWithoutSamplesTag(Path("grey.tif"), pages);
    const Outcome run = Zem({"grey.tif", "30"});
    ASSERT_EQ(run.status, 0) << run.err;
    FIMULTIBITMAP* book = FreeImage_OpenMultiBitmap(FIF_TIFF, Path("rotated.tif").c_str(), FALSE, TRUE, FALSE, 0);
    ASSERT_TRUE(book);
    ASSERT_EQ(FreeImage_GetPageCount(book), pages);
    for (int page = 0; page < pages; ++page) {
      EXPECT_EQ(SamplesPerPixel(Path("rotated.tif"), page), 1);
      FIBITMAP* result = FreeImage_LockPage(book, page);
      // A locked page still belongs to the book: it is given back with FreeImage_UnlockPage, not
      // put in an Image, which would free it. FALSE there says the page was not changed.
      ASSERT_TRUE(result);
      EXPECT_EQ(FreeImage_GetBPP(result), 8u);
      EXPECT_FALSE(FreeImage_IsTransparent(result));
      // Blending makes levels between the two the picture holds.
      std::set<std::uint32_t> levels;
      for (unsigned y = 0; y < FreeImage_GetHeight(result); ++y) {
        for (unsigned x = 0; x < FreeImage_GetWidth(result); ++x)
          levels.insert(fixtures::PixelAt(result, int(x), int(y)));
      }
      // Moving pixels without blending could give three levels at most: 0, 200 and the
      // background's.
      EXPECT_GT(levels.size(), 10u);
      FreeImage_UnlockPage(book, result, FALSE);
    }
    FreeImage_CloseMultiBitmap(book, 0);
  }
}

TEST_F(CliTiff, ARealTransparencyTableOfATiffIsKept) {
  Image picture = fixtures::RandomImage(30, 20, 8, 3);
  std::vector<BYTE> table(256, 255);
  // One clear entry among 255 opaque ones is enough to make the table a real one. A quarter turn
  // puts pixels onto pixels with nothing to blend, so the palette's indices, and entry 7 with
  // them, can stay as they are.
  table[7] = 0;
  FreeImage_SetTransparencyTable(picture.get(), table.data(), 256);
  Save(picture.get(), FIF_TIFF, "palette.tif");
  const Outcome run = Zem({"palette.tif", "90"});
  ASSERT_EQ(run.status, 0) << run.err;
  Image result(FreeImage_Load(FIF_TIFF, Path("rotated.tif").c_str(), 0));
  ASSERT_TRUE(result);
  EXPECT_TRUE(FreeImage_IsTransparent(result.get()));
  EXPECT_EQ(FreeImage_GetTransparencyTable(result.get())[7], 0);
}

// Raw EXIF, little-endian: Make and Model in the main directory, and an
// EXIF directory with DateTimeOriginal, as a camera's JPEG carries them.
std::vector<BYTE> CameraExif() {
  // The six-byte prefix is kept apart from the TIFF block because the offsets inside that block
  // count from its own "II", not from the prefix.
  std::vector<BYTE> raw = {'E', 'x', 'i', 'f', 0, 0};
  // Byte order, the TIFF mark 42, and the offset of the first directory: 8, right behind this
  // header.
  std::vector<BYTE> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
  // Low byte first, as "II" promises; u32 likewise puts its low half first.
  auto u16 = [&](unsigned v) {
    tiff.push_back(BYTE(v));
    tiff.push_back(BYTE(v >> 8));
  };
  auto u32 = [&](unsigned v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const std::string make = "Maker Co.", model = "Shooter 9", date = "2022:03:04 05:06:07";
  // A directory takes 2 bytes for its count, 12 for each entry and 4 for the offset of the next
  // one. The main one, of three entries, is 42 bytes at 8, so the EXIF one starts at 50; with its
  // 18 bytes the texts start at 68.
  const unsigned main = 8, mainSize = 2 + 3 * 12 + 4, exif = main + mainSize, exifSize = 2 + 12 + 4;
  const unsigned texts = exif + exifSize;
  // Each entry is tag, type, count and value, in rising order of tags. A text (type 2) counts its
  // closing zero and, being longer than four bytes, is given by offset: Make at 68, Model at 78.
  u16(3);
  u16(0x010F);
  u16(2);
  u32(unsigned(make.size() + 1));
  u32(texts);
  u16(0x0110);
  u16(2);
  u32(unsigned(model.size() + 1));
  u32(texts + unsigned(make.size() + 1));
  // The link to the EXIF directory is a single 32-bit number (type 4), which fits the value field
  // itself: 50.
  u16(0x8769);
  u16(4);
  u32(1);
  u32(exif);
  // No further directory follows; the EXIF one is reached by its link alone.
  u32(0);
  u16(1);
  u16(0x9003);
  u16(2);
  u32(unsigned(date.size() + 1));
  // Past both earlier texts and their closing zeros: 68 + 9 + 9 + 2 = 88.
  u32(texts + unsigned(make.size() + model.size() + 2));
  u32(0);
  // The order and the closing zeros must match the offsets written above.
  for (const std::string& text : {make, model, date}) {
    tiff.insert(tiff.end(), text.begin(), text.end());
    tiff.push_back(0);
  }
  raw.insert(raw.end(), tiff.begin(), tiff.end());
  return raw;
}

TEST_F(CliTiff, AJpegsCameraTagsAreKeptInTheTiff) {
  Image picture = fixtures::RandomImage(48, 32, 24, 8);
  fixtures::SetRawExif(picture.get(), CameraExif());
  Save(picture.get(), FIF_JPEG, "camera.jpg");
  const Outcome run = Zem({"camera.jpg", "30"});
  ASSERT_EQ(run.status, 0) << run.err;
  Image result(FreeImage_Load(FIF_TIFF, Path("rotated.tif").c_str(), 0));
  ASSERT_TRUE(result);
  FITAG* found = nullptr;
  // The lookups are ASSERTs because the next line reads through `found`. The tag stays the
  // picture's own and is not freed here.
  ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_MAIN, result.get(), "Make", &found));
  EXPECT_STREQ(static_cast<const char*>(FreeImage_GetTagValue(found)), "Maker Co.");
  ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_MAIN, result.get(), "Model", &found));
  EXPECT_STREQ(static_cast<const char*>(FreeImage_GetTagValue(found)), "Shooter 9");
  ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_EXIF, result.get(), "DateTimeOriginal", &found));
  EXPECT_STREQ(static_cast<const char*>(FreeImage_GetTagValue(found)), "2022:03:04 05:06:07");
}

// Strips coded on several threads allocate and free memory on each of
// them, which must not take the working process outside its system call
// filter: a picture of two strips, and one of many.
TEST_F(CliTiff, PicturesOfFewAndManyStripsAreWrittenOnSeveralThreads) {
  for (const auto& [width, height] : {std::pair<int, int>{320, 240}, {2400, 1600}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    Image picture = fixtures::RandomImage(width, height, 24, 4);
    Save(picture.get(), FIF_BMP, "photo.bmp");
    const Outcome run = Zem({"--threads=12", "photo.bmp", "30"});
    ASSERT_EQ(run.status, 0) << run.err;
    Image result(FreeImage_Load(FIF_TIFF, Path("rotated.tif").c_str(), 0));
    ASSERT_TRUE(result);
    // Wider than the source shows that it was turned: 320 x 240 at 30 degrees comes to about 398
    // wide.
    EXPECT_GT(FreeImage_GetWidth(result.get()), unsigned(width));
  }
}

TEST_F(CliTiff, GroupFourForMoreThanOneBitIsRefusedBeforeTurning) {
  Image picture = fixtures::RandomImage(30, 20, 8, 3);
  Save(picture.get(), FIF_PNG, "grey.png");
  const Outcome run = Zem({"--compression=g4", "grey.png", "30"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("G4 compression codes 1-bit pictures only; choose --compression=lzw, deflate, zstd or none"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(CountLines(run.err), 1);
  EXPECT_FALSE(HasOutput());
  // The same size and angle with one bit a pixel goes through, so the refusal above hangs on the
  // depth alone.
  Image bits = fixtures::RandomImage(30, 20, 1, 3);
  Save(bits.get(), FIF_PNG, "bits.png");
  EXPECT_EQ(Zem({"--compression=g4", "bits.png", "30"}).status, 0);
}

// A TIFF's resolution is written as it was stored (300/1 dots per inch, not
// the 299.9994 that whole dots per metre give), onto its side with the
// picture, on every page; a picture whose resolution came in dots per metre
// keeps that.
TEST_F(CliTiff, TheStoredResolutionIsWrittenAsStored) {
  TIFF* tiff = TIFFOpen(Path("scan.tif").c_str(), "w");
  ASSERT_TRUE(tiff);
  for (int page = 0; page < 2; ++page) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 40);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 30);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    // The pages differ in compression, and below in their sample value, 60 or 61, but share one
    // resolution.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, page == 0 ? COMPRESSION_LZW : COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // Unequal values across and down, so that a swap of the two shows.
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 150.0);
    std::vector<std::uint8_t> row(120, std::uint8_t(60 + page));
    for (int y = 0; y < 30; ++y) TIFFWriteScanline(tiff, row.data(), std::uint32_t(y), 0);
    TIFFWriteDirectory(tiff);
  }
  TIFFClose(tiff);
  // One pair for each page. TIFFOpen has already read the first directory, hence the do-while; a
  // missing tag leaves 0, and a file that does not open gives an empty list.
  auto resolutions = [&](const std::string& name) {
    std::vector<std::pair<float, float>> found;
    TIFF* result = TIFFOpen(Path(name).c_str(), "r");
    if (!result) return found;
    do {
      float x = 0, y = 0;
      TIFFGetField(result, TIFFTAG_XRESOLUTION, &x);
      TIFFGetField(result, TIFFTAG_YRESOLUTION, &y);
      found.emplace_back(x, y);
    } while (TIFFReadDirectory(result));
    TIFFClose(result);
    return found;
  };
  using Found = std::vector<std::pair<float, float>>;
  ASSERT_EQ(Zem({"scan.tif", "30"}).status, 0);
  EXPECT_EQ(resolutions("rotated.tif"), (Found{{300.0f, 150.0f}, {300.0f, 150.0f}}));
  ASSERT_EQ(Zem({"scan.tif", "90"}).status, 0);
  // On its side, the picture's old vertical resolution runs across.
  EXPECT_EQ(resolutions("rotated.tif"), (Found{{150.0f, 300.0f}, {150.0f, 300.0f}}));
  // PNG holds whole dots per metre: 300 / 0.0254 = 11811.02 is stored as 11811. The turn by 0 then
  // writes a TIFF from that value.
  ASSERT_EQ(Zem({"scan.tif", "30", "-o", "first.png"}).status, 0);
  ASSERT_EQ(Zem({"first.png", "0", "-o", "again.tif"}).status, 0);
  const Found fromPng = resolutions("again.tif");
  ASSERT_EQ(fromPng.size(), 1u);
  // 11811 * 0.0254 is 299.9994. EXPECT_FLOAT_EQ allows four units in the last place, about 0.0001
  // here, so a value rounded back to 300 would fail.
  EXPECT_FLOAT_EQ(fromPng[0].first, 11811 * 0.0254f);
}

}  // namespace
