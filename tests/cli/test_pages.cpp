// Multi-page TIFF input: many pages read in time that grows with their
// number and within the reading bound, and a page that cannot be read fails
// the whole run, naming the page.
#include "files/descriptor_stream.h"
#include "job/load_image.h"
#include "support/fixtures.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Pages = ProgramFolder;

// A little-endian TIFF of `count` 8-bit grey pages, page k being
// (k % 5 + 1) x 2 pixels of value k.
void WritePages(const std::string& path, int count) {
  // The "l" forces little-endian on any host, which Little, SetTag and SetNextDirectory rely on.
  // If opening fails, the ASSERT below leaves only this helper, and the calling test goes on.
  TIFF* tiff = TIFFOpen(path.c_str(), "wl");
  ASSERT_NE(tiff, nullptr);
  for (int k = 0; k < count; ++k) {
    const std::uint32_t width = std::uint32_t(k % 5 + 1);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
    // The value wraps at 256, so page 256 is black again like page 0.
    std::vector<std::uint8_t> row(width, std::uint8_t(k));
    for (std::uint32_t y = 0; y < 2; ++y) TIFFWriteScanline(tiff, row.data(), y, 0);
    // This ends page k and begins an empty directory, so each pass has to set the tags anew.
    TIFFWriteDirectory(tiff);
  }
  TIFFClose(tiff);
}

std::uint32_t Little(const std::string& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  // Starts at the most significant byte, and the cast keeps bytes from 0x80 up from being
  // sign-extended. The bytes 2C 01 give 0x012C, or 300.
  for (int k = count - 1; k >= 0; --k) value = value << 8 | std::uint8_t(bytes[at + k]);
  return value;
}

// Sets the value of `tag` in directory `page` (from 0) of the little-endian
// TIFF at `path` to `value`.
void SetTag(const std::string& path, int page, std::uint16_t tag, std::uint32_t value) {
  std::string bytes = ReadFile(path);
  std::uint32_t directory = Little(bytes, 4, 4);
  // A directory is a two-byte entry count, 12 bytes per entry and the offset of the next
  // directory; the header keeps the first offset at byte 4. With 10 entries the link lies at
  // directory + 122. Nothing here checks bounds, so `page` must exist, and the file must be a
  // classic TIFF, not a BigTIFF.
  for (int k = 0; k < page; ++k) directory = Little(bytes, directory + 2 + 12 * Little(bytes, directory, 2), 4);
  const std::uint32_t entries = Little(bytes, directory, 2);
  for (std::uint32_t e = 0; e < entries; ++e) {
    const std::size_t at = directory + 2 + 12 * e;
    if (Little(bytes, at, 2) != tag) continue;
    // The value is written into the entry itself, which is right only for values that fit its four
    // bytes. A page of WritePages has a single strip, so its strip offset does too.
    const int size = Little(bytes, at + 2, 2) == 3 ? 2 : 4;  // SHORT or LONG
    for (int k = 0; k < size; ++k) bytes[at + 8 + k] = char(value >> (8 * k));
  }
  // The temporary stream replaces the file and closes it at the end of the statement, so the
  // program started next sees the whole change.
  std::ofstream(path, std::ios::binary) << bytes;
}

int PageCount(const std::string& path) {
  FIMULTIBITMAP* book = FreeImage_OpenMultiBitmap(FIF_TIFF, path.c_str(), FALSE, TRUE, FALSE, 0);
  // A file that does not open counts as 0 pages, so the caller's comparison fails and the test can
  // go on.
  if (!book) return 0;
  const int count = FreeImage_GetPageCount(book);
  FreeImage_CloseMultiBitmap(book, 0);
  return count;
}

TEST_F(Pages, ManySmallPagesAreReadWithinTheDefaultBound) {
  WritePages(Path("many.tif"), 6000);
  const Outcome run = Zem({"many.tif", "90"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(PageCount(Path("rotated.tif")), 6000);
  // FreeImage_Load takes the first page, k = 0, which WritePages made 1 wide and 2 high.
  fixtures::Image last(FreeImage_Load(FIF_TIFF, Path("rotated.tif").c_str(), 0));
  ASSERT_TRUE(last);
  EXPECT_EQ(FreeImage_GetWidth(last.get()), 2u);  // page 1, 1 x 2, a quarter turn
  EXPECT_EQ(FreeImage_GetHeight(last.get()), 1u);
}

// Sets the offset of the directory after directory `page` (from 0).
void SetNextDirectory(const std::string& path, int page, std::uint32_t offset) {
  std::string bytes = ReadFile(path);
  std::uint32_t directory = Little(bytes, 4, 4);
  for (int k = 0; k < page; ++k) directory = Little(bytes, directory + 2 + 12 * Little(bytes, directory, 2), 4);
  // The link to the next directory follows the last entry of this one.
  const std::size_t next = directory + 2 + 12 * Little(bytes, directory, 2);
  for (int k = 0; k < 4; ++k) bytes[next + k] = char(offset >> (8 * k));
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(Pages, APageThatCannotBeReadFailsTheRunNamingIt) {
  for (bool unreachable : {false, true}) {
    SCOPED_TRACE(unreachable ? "the second page's next directory past the end" : "the second page 0 wide");
    WritePages(Path("three.tif"), 3);
    if (unreachable) {
      SetNextDirectory(Path("three.tif"), 1, 1u << 30);
    } else {
      SetTag(Path("three.tif"), 1, TIFFTAG_IMAGEWIDTH, 0);
    }
    WriteText("rotated.tif", kPrevious);
    const Outcome run = Zem({"three.tif", "30"});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    // Both kinds of damage sit in the second directory. A zero width spoils that page itself, but
    // a link to 1 GiB, far past the end, loses the page after it, so the message has to name page
    // 3.
    const std::string page = unreachable ? "page 3 of 3" : "page 2 of 3";
    EXPECT_EQ(run.err.rfind("zem_rot: three.tif: " + page + " cannot be read, so nothing is written", 0), 0u)
        << run.err;
    EXPECT_EQ(ReadFile(Path("rotated.tif")), kPrevious);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"rotated.tif", "three.tif"}));
  }
}

// Pages that the decoder gives despite damage are turned, with a warning
// that names them.
TEST_F(Pages, DamagedPagesTheDecoderGivesAreTurnedWithAWarning) {
  struct Case {
    const char* what;
    int page;
    std::uint16_t tag;
    std::uint32_t value;
  };
  // Pages count from 0 here and from 1 in the warning, so the 2 is reported as page 3.
  const Case cases[] = {
      {"an unknown compression", 2, TIFFTAG_COMPRESSION, 54321},
      {"pixels past the end of the file", 1, TIFFTAG_STRIPOFFSETS, 1u << 30},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    WritePages(Path("three.tif"), 3);
    SetTag(Path("three.tif"), one.page, one.tag, one.value);
    const Outcome run = Zem({"three.tif", "30"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    EXPECT_EQ(run.err.rfind("zem_rot: three.tif: warning: page " + std::to_string(one.page + 1) + ": ", 0), 0u)
        << run.err;
    EXPECT_EQ(PageCount(Path("rotated.tif")), 3);
  }
}

// Pages of 1, 8 and 24 bits, in the `mode` given to the codec ("wl", "wb"
// for big-endian, "w8" for a BigTIFF).
void WriteMixedPages(const std::string& path, const char* mode) {
  TIFF* tiff = TIFFOpen(path.c_str(), mode);
  ASSERT_NE(tiff, nullptr);
  // Bits per sample and samples per pixel: bilevel, grey, RGB, grey, bilevel.
  const std::uint16_t depths[][2] = {{1, 1}, {8, 1}, {8, 3}, {8, 1}, {1, 1}};
  std::uint32_t seed = 7;
  for (int k = 0; k < 5; ++k) {
    // The widths run 9, 13, 17, 21, 25, so bilevel rows end inside a byte. The heights run from 5
    // to 9, so odd ones leave a last strip of one row instead of two.
    const std::uint32_t width = 9 + 4 * std::uint32_t(k), height = 5 + std::uint32_t(k);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, depths[k][0]);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, depths[k][1]);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, depths[k][1] == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, k % 2 ? COMPRESSION_LZW : COMPRESSION_NONE);
    // The size is worked out from the tags, so they must be set first: 2 bytes for 9 bilevel
    // pixels, 51 for 17 RGB ones.
    std::vector<std::uint8_t> row(TIFFScanlineSize(tiff));
    for (std::uint32_t y = 0; y < height; ++y) {
      // The fixed seed gives the same pixels in each mode, and as it carries on from page to page
      // the pages differ. Bits 16 to 23 are taken because the low bits of such a generator repeat
      // quickly.
      for (std::uint8_t& byte : row) byte = std::uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
      TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    TIFFWriteDirectory(tiff);
  }
  TIFFClose(tiff);
}

// Each page reached on its own gives the picture the library's own
// multi-page reader gives.
TEST_F(Pages, EachPageReadAloneIsThePageTheLibraryReads) {
  for (const char* mode : {"wl", "wb", "w8"}) {
    SCOPED_TRACE(mode);
    const std::string path = Path("mixed.tif");
    WriteMixedPages(path, mode);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::vector<FIBITMAP*> pages;
    std::string reason, warning;
    Progress progress;
    {
      DescriptorStream stream(fd, "rb");
      EXPECT_TRUE(LoadPages(stream, FIF_TIFF, false, pages, progress, reason, warning)) << reason;
    }
    close(fd);
    EXPECT_EQ(warning, "");
    EXPECT_EQ(progress.pages, 5u);
    FIMULTIBITMAP* book = FreeImage_OpenMultiBitmap(FIF_TIFF, path.c_str(), FALSE, TRUE, FALSE, 0);
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(int(pages.size()), FreeImage_GetPageCount(book));
    for (std::size_t k = 0; k < pages.size(); ++k) {
      SCOPED_TRACE(k);
      FIBITMAP* theirs = FreeImage_LockPage(book, int(k));
      ASSERT_NE(theirs, nullptr);
      EXPECT_EQ(FreeImage_GetBPP(pages[k]), FreeImage_GetBPP(theirs));
      EXPECT_EQ(FreeImage_GetWidth(pages[k]), FreeImage_GetWidth(theirs));
      EXPECT_EQ(FreeImage_GetHeight(pages[k]), FreeImage_GetHeight(theirs));
      EXPECT_TRUE(fixtures::SameSamples(pages[k], theirs));
      // A locked page belongs to the book and goes back through UnlockPage, with FALSE because it
      // was not changed. The page from LoadPages is the test's own to unload.
      FreeImage_UnlockPage(book, theirs, FALSE);
      FreeImage_Unload(pages[k]);
    }
    FreeImage_CloseMultiBitmap(book, 0);
  }
}

}  // namespace
