// The program's TIFF writer: every picture type it writes reads back
// through the image library as the library's own TIFF writer's file does
// (and keeps more: EXIF, 1-bit transparency), other readers open each file
// without a warning, and the bytes do not depend on the thread count.
#include "files/descriptor_stream.h"
#include "support/fixtures.h"
#include "support/program_folder.h"
#include "support/written_bytes.h"
#include "tiff/tiff_writer.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using fixtures::Image;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Our writer's file of `pages`, in memory.
Bytes OurTiff(const std::vector<OutputPage>& pages, int threads = 1,
              TiffCompression compression = TiffCompression::kDefault) {
  return fixtures::WrittenBytes([&](DescriptorStream& stream, std::string& reason) {
    return WriteTiff(pages, compression, threads, {stream.IO(), stream.Handle()}, reason);
  });
}

// The image library's own file of `picture`, in memory; empty when it
// could not write one.
Bytes LibraryTiff(FIBITMAP* picture) {
  Bytes bytes = fixtures::LibraryFile(FIF_TIFF, picture);
  EXPECT_FALSE(bytes.empty());
  return bytes;
}

// The pages of a TIFF as images of their own. A file that does not open gives an empty vector, and
// a page that cannot be read gives an empty Image in its place, so the count and the indices still
// match the file. The bytes are taken by value because the library wants a pointer to non-const
// data.
std::vector<Image> ReadPages(Bytes bytes) {
  std::vector<Image> pages;
  FIMEMORY* memory = FreeImage_OpenMemory(bytes.data(), DWORD(bytes.size()));
  FIMULTIBITMAP* book = FreeImage_LoadMultiBitmapFromMemory(FIF_TIFF, memory, 0);
  for (int i = 0; book && i < FreeImage_GetPageCount(book); ++i) {
    // A locked page belongs to the book, so a clone is kept and the page handed back, with FALSE
    // for unchanged.
    FIBITMAP* page = FreeImage_LockPage(book, i);
    pages.emplace_back(page ? FreeImage_Clone(page) : nullptr);
    if (page) FreeImage_UnlockPage(book, page, FALSE);
  }
  // The book reads from the memory stream, so it is closed first.
  if (book) FreeImage_CloseMultiBitmap(book, 0);
  FreeImage_CloseMemory(memory);
  return pages;
}

// A file with no page, or with more than one, gives an empty Image, which the callers' null checks
// then report.
Image ReadOne(const Bytes& bytes) {
  std::vector<Image> pages = ReadPages(bytes);
  return pages.size() == 1 ? std::move(pages[0]) : Image();
}

// Built from pointer and size, so a zero byte inside the profile does not cut the comparison
// short.
std::string ProfileOf(FIBITMAP* picture) {
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(picture);
  return std::string(static_cast<const char*>(profile->data), profile->size);
}

// What the library reads of `ours` is what it reads of `own`: type, depth,
// size, pixels, palette, transparency, resolution, profile, and every tag
// (ours may carry more).
void ExpectSameReading(FIBITMAP* ours, FIBITMAP* own) {
  ASSERT_TRUE(ours && own);
  EXPECT_EQ(FreeImage_GetImageType(ours), FreeImage_GetImageType(own));
  EXPECT_EQ(FreeImage_GetBPP(ours), FreeImage_GetBPP(own));
  ASSERT_EQ(FreeImage_GetWidth(ours), FreeImage_GetWidth(own));
  ASSERT_EQ(FreeImage_GetHeight(ours), FreeImage_GetHeight(own));
  EXPECT_TRUE(fixtures::SameSamples(ours, own));
  EXPECT_EQ(FreeImage_GetColorType(ours), FreeImage_GetColorType(own));
  EXPECT_EQ(fixtures::PaletteColours(ours), fixtures::PaletteColours(own));
  EXPECT_EQ(fixtures::TransparencyOf(ours), fixtures::TransparencyOf(own));
  EXPECT_EQ(FreeImage_GetDotsPerMeterX(ours), FreeImage_GetDotsPerMeterX(own));
  EXPECT_EQ(FreeImage_GetDotsPerMeterY(ours), FreeImage_GetDotsPerMeterY(own));
  EXPECT_EQ(ProfileOf(ours), ProfileOf(own));
  const auto ourTags = fixtures::TagsOf(ours);
  for (const auto& [key, value] : fixtures::TagsOf(own)) {
    // The library's writer cuts the raw IPTC record short (its keywords and
    // title are lost); ours stores it whole, and the IPTC tags read from it
    // are compared with the rest.
    if (key == std::to_string(FIMD_EXIF_MAIN) + "/IPTC/NAA") continue;
    const auto found = ourTags.find(key);
    EXPECT_TRUE(found != ourTags.end() && found->second == value)
        << key << " = " << value << " in the library's file, " << (found != ourTags.end() ? found->second : "none")
        << " in ours";
  }
}

// Gives each index a colour of its own: 255 - i differs for every i up to 255, even where i * 7
// wraps round. Entry 1 is {7, 254, 4, 0}, and entry 40 starts with 280 - 256 = 24. The colours are
// no grey ramp, so the picture counts as a palette picture.
void SetPalette(FIBITMAP* picture) {
  RGBQUAD* palette = FreeImage_GetPalette(picture);
  for (unsigned i = 0; i < FreeImage_GetColorsUsed(picture); ++i) {
    palette[i] = {BYTE(i * 7), BYTE(255 - i), BYTE(i * 3 + 1), 0};
  }
}

// The multiplier 37 is odd, so 256 entries take 256 different values modulo 256, and a shifted or
// reordered table shows. Entry 0 is 5; entry 7 is 264, stored as 8.
void SetTable(FIBITMAP* picture, int entries) {
  std::vector<BYTE> table(static_cast<std::size_t>(entries));
  for (int i = 0; i < entries; ++i) table[std::size_t(i)] = BYTE(i * 37 + 5);
  FreeImage_SetTransparencyTable(picture, table.data(), entries);
}

void AddTag(FIBITMAP* picture, FREE_IMAGE_MDMODEL model, WORD id, const char* key, FREE_IMAGE_MDTYPE type, DWORD count,
            const void* value, DWORD length) {
  FITAG* tag = FreeImage_CreateTag();
  FreeImage_SetTagID(tag, id);
  FreeImage_SetTagKey(tag, key);
  FreeImage_SetTagType(tag, type);
  FreeImage_SetTagCount(tag, count);
  FreeImage_SetTagLength(tag, length);
  FreeImage_SetTagValue(tag, value);
  FreeImage_SetMetadata(model, picture, key, tag);
  FreeImage_DeleteTag(tag);
}

// Count and length both take in the closing zero byte, as ASCII tags require: "one;two" is passed
// as 8.
void AddText(FIBITMAP* picture, FREE_IMAGE_MDMODEL model, WORD id, const char* key, const std::string& text) {
  AddTag(picture, model, id, key, FIDT_ASCII, DWORD(text.size() + 1), text.c_str(), DWORD(text.size() + 1));
}

// A profile, XMP and IPTC packets, and unequal resolutions.
void Decorate(FIBITMAP* picture) {
  // The two resolutions differ so that a writer that swapped the axes would be caught.
  FreeImage_SetDotsPerMeterX(picture, 3780);
  FreeImage_SetDotsPerMeterY(picture, 7874);
  const std::string profile = "a colour profile's bytes, carried as they are";
  // The library copies the profile, so the local string may go. The const_cast is there only
  // because the parameter is a non-const pointer.
  FreeImage_CreateICCProfile(picture, const_cast<char*>(profile.data()), long(profile.size()));
  AddText(picture, FIMD_XMP, 0, "XMLPacket", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"></x:xmpmeta>");
  AddText(picture, FIMD_IPTC, 0x0205, "ObjectName", "A title");
  AddText(picture, FIMD_IPTC, 0x0219, "Keywords", "one;two");
}

struct Case {
  // Shown in failure traces, and also matched by PillowOpens and VipsOpens: renaming a case can
  // change which tools are asked to read it.
  const char* name;
  FREE_IMAGE_TYPE type;
  unsigned bpp;
  // Sets the palette or transparency table after the pixels are filled in; null where the type
  // needs neither, which Make checks for.
  std::function<void(FIBITMAP*)> prepare;
};

const Case kCases[] = {
    {"1-bit black first", FIT_BITMAP, 1, [](FIBITMAP* p) { fixtures::SetGreyPalette(p, false); }},
    {"1-bit white first", FIT_BITMAP, 1, [](FIBITMAP* p) { fixtures::SetGreyPalette(p, true); }},
    {"1-bit two colours", FIT_BITMAP, 1, SetPalette},
    {"8-bit grey", FIT_BITMAP, 8, [](FIBITMAP* p) { fixtures::SetGreyPalette(p, false); }},
    {"8-bit grey white first", FIT_BITMAP, 8, [](FIBITMAP* p) { fixtures::SetGreyPalette(p, true); }},
    {"8-bit grey with transparency", FIT_BITMAP, 8, [](FIBITMAP* p) { SetTable(p, 256); }},
    {"palette", FIT_BITMAP, 8, SetPalette},
    {"palette with transparency", FIT_BITMAP, 8,
     [](FIBITMAP* p) {
       SetPalette(p);
       SetTable(p, 256);
     }},
    {"24-bit", FIT_BITMAP, 24, nullptr},
    {"32-bit", FIT_BITMAP, 32, nullptr},
    {"UINT16", FIT_UINT16, 16, nullptr},
    {"INT16", FIT_INT16, 16, nullptr},
    {"UINT32", FIT_UINT32, 32, nullptr},
    {"INT32", FIT_INT32, 32, nullptr},
    {"FLOAT", FIT_FLOAT, 32, nullptr},
    {"DOUBLE", FIT_DOUBLE, 64, nullptr},
    {"COMPLEX", FIT_COMPLEX, 128, nullptr},
    {"RGB16", FIT_RGB16, 48, nullptr},
    {"RGBA16", FIT_RGBA16, 64, nullptr},
    {"RGBF", FIT_RGBF, 96, nullptr},
    {"RGBAF", FIT_RGBAF, 128, nullptr},
};

// The seed is fixed, so a case has the same samples on each call with the same size. The default
// width of 37 is no multiple of 8: a 1-bit row fills 4 bytes and 5 bits of a fifth, which
// exercises the padding at the row's end.
Image Make(const Case& c, int width = 37, int height = 23) {
  Image picture = fixtures::RandomImage(width, height, c.bpp, 1234, c.type);
  if (c.prepare) c.prepare(picture.get());
  Decorate(picture.get());
  return picture;
}

// Both files are read by the same library, so what its reader drops or changes affects both sides
// alike, and a difference that remains comes from the files.
TEST(TiffWriter, EveryTypeReadsBackAsTheLibrarysOwnFile) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Image picture = Make(c);
    Image ours = ReadOne(OurTiff({picture.get()}));
    Image own = ReadOne(LibraryTiff(picture.get()));
    ExpectSameReading(ours.get(), own.get());
  }
}

// The height is worked out from the depth so that each case holds about 8 million bits, or 1 MB,
// before compression: 1165 rows at 24 bits, 218 rows at 128 bits.
TEST(TiffWriter, EveryTypeCodesAlikeOnAnyNumberOfThreads) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Tall enough for a few dozen strips.
    Image picture = Make(c, 300, 8 * 1024 * 1024 / (300 * c.bpp));
    // The file made on one thread is the reference; the runs on 3 and 16 threads must match it
    // byte for byte, not just in their pixels.
    const Bytes alone = OurTiff({picture.get()}, 1);
    EXPECT_EQ(OurTiff({picture.get()}, 3), alone);
    EXPECT_EQ(OurTiff({picture.get()}, 16), alone);
  }
}

// A turn written as it is made, a run of rows at a time, is the file of
// the whole turn, on any number of threads.
TEST(TiffWriter, ATurnWrittenAsItIsMadeIsTheWholeTurnsFile) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A result of about 2 MB: several strips, and runs of more than one.
    const int bytes = int(c.bpp + 7) / 8;
    Image picture = Make(c, 500, 2 * 1024 * 1024 / (500 * bytes * 2));
    for (double angle : {30.0, -100.0, 90.0, 180.0, 0.0}) {
      std::unique_ptr<ZEM_Rows, void (*)(ZEM_Rows*)> plan(ZEM_StartRows(picture.get(), angle, nullptr), ZEM_EndRows);
      if (!plan) {
        EXPECT_NE(ZEM_RotationPathFor(picture.get(), angle), ZEM_ROTATE_SHEARS);
        continue;
      }
      Image whole(ZEM_RotateClassic(picture.get(), angle));
      Image kind(ZEM_RowsPicture(plan.get(), 1));
      FreeImage_CloneMetadata(kind.get(), whole.get());  // a copy keeps the source's, as the program's pages do
      const Bytes expected = OurTiff({whole.get()});
      EXPECT_EQ(OurTiff({OutputPage(kind.get(), plan.get())}, 1), expected) << angle;
      EXPECT_EQ(OurTiff({OutputPage(kind.get(), plan.get())}, 8), expected) << angle;
    }
  }
}

TEST(TiffWriter, AOneBitPictureKeepsItsTransparentEntryAsEightBitIndices) {
  // Entry 0 is the transparent one in both rounds, under each order of the grey palette, so the
  // result cannot depend on which colour is see-through.
  for (bool whiteFirst : {false, true}) {
    Image picture = fixtures::RandomImage(29, 13, 1, 77);
    fixtures::SetGreyPalette(picture.get(), whiteFirst);
    // The table has a single entry: index 0 is fully transparent, and index 1, beyond its end,
    // counts as opaque. That is where the 0 and 255 expected below come from.
    const BYTE table[] = {0};
    FreeImage_SetTransparencyTable(picture.get(), const_cast<BYTE*>(table), 1);
    Image back = ReadOne(OurTiff({picture.get()}));
    ASSERT_TRUE(back);
    ASSERT_EQ(FreeImage_GetBPP(back.get()), 8u);
    ASSERT_TRUE(FreeImage_IsTransparent(back.get()));
    for (int y = 0; y < 13; ++y) {
      for (int x = 0; x < 29; ++x) {
        const std::uint32_t bit = fixtures::PixelAt(picture.get(), x, y);
        const std::uint32_t index = fixtures::PixelAt(back.get(), x, y);
        EXPECT_EQ(fixtures::ColourAt(back.get(), x, y), fixtures::ColourAt(picture.get(), x, y));
        // The table is looked up by the index read back, not by the original bit, so the writer
        // may number the two colours as it likes as long as colour and transparency stay together.
        EXPECT_EQ(FreeImage_GetTransparencyTable(back.get())[index], bit == 0 ? 0 : 255);
      }
    }
  }
}

TEST(TiffWriter, PagesOfMixedTypesKeepTheirOrderAndNumbers) {
  std::vector<Image> pictures;
  // Each page is one pixel wider than the one before, starting at 11, so pages that changed places
  // fail on their width even if their types are alike.
  for (const Case& c : kCases) pictures.push_back(Make(c, 11 + int(pictures.size()), 7));
  std::vector<FIBITMAP*> pages;
  // These are bare pointers; the pictures vector owns the images and has to live until the last
  // comparison.
  for (const Image& p : pictures) pages.push_back(p.get());
  // The braces build the vector of OutputPage from the iterator range, one page for each pointer.
  const std::vector<Image> back = ReadPages(OurTiff({pages.begin(), pages.end()}, 4));
  ASSERT_EQ(back.size(), pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(kCases[i].name);
    // Each page is held against a file of that picture alone, so a setting that leaked from one
    // page into the next would show.
    const Image own = ReadOne(LibraryTiff(pages[i]));
    ExpectSameReading(back[i].get(), own.get());
  }
}

// `look` called on `bytes` opened with libtiff.
void WithLibtiff(const Bytes& bytes, const std::function<void(TIFF*)>& look) {
  // TIFFOpen takes a path, hence a real file here. The array must be writable, as mkstemp puts the
  // chosen name in place of the X's.
  char name[] = "/tmp/zem_exif_XXXXXX";
  const int fd = mkstemp(name);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  close(fd);
  // If libtiff cannot open the file, look is not called, and the caller notices by its results
  // keeping their starting values.
  if (TIFF* tiff = TIFFOpen(name, "r")) {
    look(tiff);
    TIFFClose(tiff);
  }
  unlink(name);
}

// ExposureTime from the EXIF directory and GPSLatitudeRef from the GPS
// directory of `bytes`, as libtiff reads them.
void ReadCameraDirectories(const Bytes& bytes, float& exposure, std::string& latitudeRef) {
  WithLibtiff(bytes, [&](TIFF* tiff) {
    toff_t exif = 0, gps = 0;
    TIFFGetField(tiff, TIFFTAG_EXIFIFD, &exif);
    TIFFGetField(tiff, TIFFTAG_GPSIFD, &gps);
    if (exif && TIFFReadEXIFDirectory(tiff, exif)) TIFFGetField(tiff, EXIFTAG_EXPOSURETIME, &exposure);
    const char* ref = nullptr;
    if (gps && TIFFReadGPSDirectory(tiff, gps) && TIFFGetField(tiff, GPSTAG_LATITUDEREF, &ref) && ref)
      latitudeRef = ref;
  });
}

// The camera's tags, in the library's main and EXIF models, go to the
// TIFF's main and EXIF directories and read back.
TEST(TiffWriter, TheCamerasTagsAreKept) {
  Image picture = fixtures::RandomImage(40, 30, 24, 5);
  AddText(picture.get(), FIMD_EXIF_MAIN, 0x010F, "Make", "Camera maker");
  AddText(picture.get(), FIMD_EXIF_MAIN, 0x0110, "Model", "Model 7");
  AddText(picture.get(), FIMD_EXIF_EXIF, 0x9003, "DateTimeOriginal", "2021:02:03 04:05:06");
  const DWORD exposure[] = {1, 250};
  AddTag(picture.get(), FIMD_EXIF_EXIF, 0x829A, "ExposureTime", FIDT_RATIONAL, 1, exposure, 8);
  const WORD iso = 400;
  AddTag(picture.get(), FIMD_EXIF_EXIF, 0x8827, "ISOSpeedRatings", FIDT_SHORT, 1, &iso, 2);
  AddText(picture.get(), FIMD_EXIF_GPS, 0x0001, "GPSLatitudeRef", "N");
  const DWORD latitude[] = {52, 1, 30, 1, 0, 1};
  AddTag(picture.get(), FIMD_EXIF_GPS, 0x0002, "GPSLatitude", FIDT_RATIONAL, 3, latitude, 24);
  const WORD orientation = 6;
  AddTag(picture.get(), FIMD_EXIF_MAIN, 0x0112, "Orientation", FIDT_SHORT, 1, &orientation, 2);
  const Bytes bytes = OurTiff({picture.get()});
  Image back = ReadOne(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(fixtures::TagText(back.get(), FIMD_EXIF_MAIN, "Make"), "Camera maker");
  EXPECT_EQ(fixtures::TagText(back.get(), FIMD_EXIF_MAIN, "Model"), "Model 7");
  EXPECT_EQ(fixtures::TagText(back.get(), FIMD_EXIF_EXIF, "DateTimeOriginal"), "2021:02:03 04:05:06");
  // The library misreads rationals of a TIFF's EXIF directory and reads no
  // GPS directory of a TIFF; libtiff reads what was written.
  float seconds = 0;
  std::string latitudeRef;
  ReadCameraDirectories(bytes, seconds, latitudeRef);
  EXPECT_FLOAT_EQ(seconds, 0.004f);
  EXPECT_EQ(latitudeRef, "N");
  EXPECT_EQ(fixtures::TagShort(back.get(), FIMD_EXIF_EXIF, "ISOSpeedRatings"), 400);
  // The picture is stored as seen: orientation 1 ("top, left side"), or none.
  const int stored = fixtures::TagShort(back.get(), FIMD_EXIF_MAIN, "Orientation");
  EXPECT_TRUE(stored == -1 || stored == 1) << stored;
}

TEST(TiffWriter, TheChosenCompressionIsWritten) {
  struct {
    TiffCompression asked;
    unsigned bpp;
    std::uint16_t tag;
  } cases[] = {
      {TiffCompression::kDefault, 24, COMPRESSION_LZW},
      {TiffCompression::kDefault, 1, COMPRESSION_CCITTFAX4},
      {TiffCompression::kDeflate, 24, COMPRESSION_ADOBE_DEFLATE},
      {TiffCompression::kZstd, 8, COMPRESSION_ZSTD},
      {TiffCompression::kNone, 32, COMPRESSION_NONE},
      {TiffCompression::kG4, 1, COMPRESSION_CCITTFAX4},
      {TiffCompression::kLzw, 1, COMPRESSION_LZW},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bpp) + "-bit, compression " + std::to_string(c.tag));
    Image picture = fixtures::RandomImage(50, 20, c.bpp, 9);
    Bytes bytes = OurTiff({picture.get()}, 2, c.asked);
    Image back = ReadOne(bytes);
    Image own = ReadOne(LibraryTiff(picture.get()));
    ASSERT_TRUE(back && own);
    EXPECT_TRUE(fixtures::SameSamples(back.get(), own.get()));
    // The tag itself, from the file's first directory.
    const std::uint16_t order = bytes[0] | bytes[1] << 8;
    ASSERT_EQ(order, 0x4949);
    const std::uint32_t at = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | std::uint32_t(bytes[7]) << 24;
    const unsigned entries = bytes[at] | bytes[at + 1] << 8;
    std::uint16_t found = 0;
    for (unsigned i = 0; i < entries; ++i) {
      const std::uint8_t* entry = bytes.data() + at + 2 + 12 * i;
      if ((entry[0] | entry[1] << 8) == TIFFTAG_COMPRESSION) found = std::uint16_t(entry[8] | entry[9] << 8);
    }
    EXPECT_EQ(found, c.tag);
  }
}

TEST(TiffWriter, GroupFourIsRefusedForAnythingButOneBit) {
  Image picture = fixtures::RandomImage(10, 10, 8, 1);
  // The writer is called directly here because OurTiff counts a refusal as a failure.
  const int fd = memfd_create("tiff", 0);
  DescriptorStream stream(fd, "w+b");
  std::string reason;
  EXPECT_FALSE(WriteTiff({picture.get()}, TiffCompression::kG4, 1, {stream.IO(), stream.Handle()}, reason));
  EXPECT_NE(reason.find("1-bit"), std::string::npos) << reason;
  close(fd);
}

// What `command` prints on standard error (its standard output dropped),
// and whether it ended with status 0.
struct Said {
  bool ok;
  std::string errors;
};
// The redirections are added at the end of the command and apply to its last part, so pass one
// simple command. A shell that cannot be started gives ok = false and no text.
Said RunTool(const std::string& command) {
  Said said{false, ""};
  // The order matters: standard error is first pointed at the pipe, then standard output alone is
  // sent away. The other way round, both would end in /dev/null.
  FILE* pipe = popen((command + " 2>&1 >/dev/null").c_str(), "r");
  if (!pipe) return said;
  char buffer[4096];
  // Read to the end before pclose, so that a tool with much to say does not stall on a full pipe.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) said.errors.append(buffer, got);
  // pclose gives the wait status, which is 0 only for a normal exit with code 0; a tool killed by
  // a signal counts as failed.
  said.ok = pclose(pipe) == 0;
  return said;
}

bool Installed(const char* program) { return RunTool(std::string("command -v ") + program).ok; }

const char kPython[] = "/usr/bin/python3";

// Pillow's TIFF modes take these; it has none for 64-bit, complex or
// 16-bit and floating-point colour samples.
bool PillowOpens(const Case& c) {
  // Made a std::string so that the comparisons are of text and not of pointers.
  const std::string name = c.name;
  return name != "DOUBLE" && name != "COMPLEX" && name != "RGB16" && name != "RGBA16" && name != "RGBF" &&
         name != "RGBAF" && name != "UINT32";
}

// libvips (8.14) reads no 64-bit samples: the image library's own TIFFs
// of these fail alike.
bool VipsOpens(const Case& c) {
  const std::string name = c.name;
  return name != "DOUBLE" && name != "COMPLEX";
}

// libtiff's tiffinfo, libvips and Pillow open every file the writer makes,
// pixels and all, without a word on standard error. Parts whose tools are
// not installed are skipped.
TEST(TiffWriter, OtherReadersOpenEveryFileWithoutAWarning) {
  const bool tiffinfo = Installed("tiffinfo"), vips = Installed("vips");
  const bool pillow = RunTool(std::string(kPython) + " -c 'import PIL'").ok;
  if (!tiffinfo && !vips && !pillow) GTEST_SKIP() << "none of tiffinfo, vips and Pillow is installed";
  char folder[] = "/tmp/zem_readers_XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  const std::string file = std::string(folder) + "/t.tif", copy = std::string(folder) + "/t.v";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Image picture = Make(c);
    const Bytes bytes = OurTiff({picture.get()});
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(out);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    if (tiffinfo) {
      const Said said = RunTool("tiffinfo -D " + file);
      EXPECT_TRUE(said.ok && said.errors.empty()) << "tiffinfo: " << said.errors;
    }
    if (vips && VipsOpens(c)) {
      const Said said = RunTool("vips copy " + file + " " + copy);
      EXPECT_TRUE(said.ok && said.errors.empty()) << "vips: " << said.errors;
    }
    if (pillow && PillowOpens(c)) {
      const Said said =
          RunTool(std::string(kPython) + " -W error -c \"from PIL import Image; Image.open('" + file + "').load()\"");
      EXPECT_TRUE(said.ok && said.errors.empty()) << "Pillow: " << said.errors;
    }
  }
  unlink(file.c_str());
  unlink(copy.c_str());
  rmdir(folder);
  if (!tiffinfo || !vips || !pillow) GTEST_SKIP() << "some of tiffinfo, vips and Pillow are not installed";
}

}  // namespace
