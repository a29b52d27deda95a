// The program's TIFF reader against the image library's: for every kind of
// page libtiff writes, either the same picture attribute by attribute and
// pixel for pixel (on one thread and on several), or no picture, so that
// the library reads it as before.
#include "image/image.h"
#include "support/fixtures.h"
#include "support/same_picture.h"
#include "tiff/exact_resolution.h"
#include "tiff/tiff_reader.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Picture = Image;
using Bytes = std::vector<std::uint8_t>;

// One row of the table that drives these tests. SetTags and WritePixels turn it into a page,
// Written gathers pages into a file's bytes, and LibraryPage and OurPage read those bytes back for
// comparison. The table fills it by position, so a member added or moved in the middle shifts the
// meaning of the entries that spell out later members; new members belong at the end, with a
// default.
struct Kind {
  const char* name;
  int bits, samples, photometric;
  int format = SAMPLEFORMAT_UINT;
  int extra = -1;  // the one ExtraSamples value; -1 for no such tag
  int planar = PLANARCONFIG_CONTIG;
  int compression = COMPRESSION_NONE;
  int predictor = 0;
  bool tiled = false;
  const char* mode = "w";  // "w8": BigTIFF; "wb": big-endian
  bool ours = true;        // the program's reader takes it; otherwise the library's reads it
  bool samplesTag = true;  // a SamplesPerPixel tag is written
  int fillOrder = FILLORDER_MSB2LSB;
};

// The default height of 29 gives six strips, the last with 4 rows, so a short last strip is part
// of the ordinary case.
const int kRowsPerStrip = 5;

// Neither side is a multiple of 8 or 16. A bilevel row of 37 pixels takes 5 bytes with 3 bits
// unused, and 16 x 16 tiles lie 3 across and 2 down, with the right and bottom ones partly outside
// the picture.
struct Size {
  int width = 37, height = 29;
};

// A linear congruential step, relying on unsigned overflow to wrap at 32 bits. The top byte is
// taken because the low bits of such a generator repeat after short periods. From state 0 the
// first byte is 60.
std::uint32_t Noise(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 24;
}

// Samples for one strip or tile: noise, or smooth ramps for JPEG, which
// would code noise badly but loses nothing we look at.
Bytes BlockOf(std::size_t bytes, std::uint32_t seed, bool smooth) {
  // The seed is a copy, so Noise advances it for this block alone and the same seed gives the same
  // bytes again. The ramp rises by one every three bytes, which makes each RGB pixel grey: with
  // seed 17, bytes 0 to 2 are 119 and bytes 3 to 5 are 120.
  Bytes block(bytes);
  for (std::size_t i = 0; i < bytes; ++i)
    block[i] = smooth ? std::uint8_t((i / 3 + seed * 7) & 0xFF) : std::uint8_t(Noise(seed));
  return block;
}

// Gives the three channels different curves, so that swapped channels or entries show. With 4
// bits, entry 5 has red 5 * 65535 / 15 = 21845, green 43690 and blue (185 % 16) * 257 = 2313. The
// factor 257 repeats a byte in both halves of the 16-bit value. libtiff takes 1 << BitsPerSample
// entries from each array and copies them, so the depth must be set first and the vectors may go
// afterwards.
void SetColourMap(TIFF* tiff, int bits) {
  const int entries = 1 << bits;
  std::vector<std::uint16_t> red(entries), green(entries), blue(entries);
  for (int i = 0; i < entries; ++i) {
    red[i] = std::uint16_t(i * 65535 / (entries - 1));
    green[i] = std::uint16_t(65535 - red[i]);
    blue[i] = std::uint16_t((i * 37 % entries) * 257);
  }
  TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
}

// The order matters to libtiff: the predictor and the JPEG settings belong to a codec and are
// known once the compression is set, ExtraSamples is checked against the number of samples, and
// the colour map's length follows from the depth.
void SetTags(TIFF* tiff, const Kind& kind, Size size) {
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, size.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, size.height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, kind.bits);
  // Without the tag libtiff takes one sample per pixel, so a kind that leaves it out must have
  // one.
  if (kind.samplesTag) TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, kind.samples);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, kind.photometric);
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, kind.format);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, kind.planar);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, kind.compression);
  TIFFSetField(tiff, TIFFTAG_FILLORDER, kind.fillOrder);
  if (kind.predictor) TIFFSetField(tiff, TIFFTAG_PREDICTOR, kind.predictor);
  if (kind.compression == COMPRESSION_JPEG) TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 90);
  if (kind.compression == COMPRESSION_JPEG && kind.photometric == PHOTOMETRIC_YCBCR) {
    TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);  // RGB in, YCbCr 4:2:0 in the file
  }
  if (kind.extra >= 0) {
    const std::uint16_t extra = std::uint16_t(kind.extra);
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  if (kind.photometric == PHOTOMETRIC_PALETTE) SetColourMap(tiff, kind.bits);
  // The two axes differ so that a mix-up shows; the resolution test below expects these very
  // numbers.
  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0);
  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 150.0);
  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  if (kind.tiled) {
    // TIFF asks for tile sides that are multiples of 16.
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
  } else {
    // JPEG codes 4:2:0 colour in blocks of 16 rows, so its strips are 16 rows high. WritePixels
    // works out the same number for itself, and the two must agree.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kind.compression == COMPRESSION_JPEG ? 16 : kRowsPerStrip);
  }
}

// Needs the tags in place, since libtiff works out the tile, strip and scanline sizes from them.
// Each block adds its own number to the seed, so a strip or tile put in the wrong place shows as a
// difference.
void WritePixels(TIFF* tiff, const Kind& kind, std::uint32_t seed, Size size) {
  const bool smooth = kind.compression == COMPRESSION_JPEG;
  if (kind.tiled) {
    for (ttile_t tile = 0; tile < TIFFNumberOfTiles(tiff); ++tile) {
      // A tile is written at full size even where it hangs over the picture's edge.
      const Bytes block = BlockOf(std::size_t(TIFFTileSize(tiff)), seed + std::uint32_t(tile), smooth);
      TIFFWriteEncodedTile(tiff, tile, const_cast<std::uint8_t*>(block.data()), TIFFTileSize(tiff));
    }
    return;
  }
  const std::uint32_t rows = kind.compression == COMPRESSION_JPEG ? 16 : kRowsPerStrip;
  for (tstrip_t strip = 0; strip < TIFFNumberOfStrips(tiff); ++strip) {
    // With separate planes the strips are numbered plane after plane, so the remainder gives the
    // position within a plane. For 29 rows in strips of 5 there are 6 to a plane: strip 11 is band
    // 5 of the second plane and has 29 - 25 = 4 rows. With interleaved samples the remainder
    // changes nothing.
    const std::uint32_t band = strip % ((size.height + rows - 1) / rows);
    const std::uint32_t height = std::min<std::uint32_t>(rows, size.height - band * rows);
    const Bytes block = BlockOf(std::size_t(TIFFScanlineSize(tiff)) * height, seed + strip, smooth);
    TIFFWriteEncodedStrip(tiff, strip, const_cast<std::uint8_t*>(block.data()), tmsize_t(block.size()));
  }
}

// A file of one page of each kind, in order; `decorate` adds tags to each.
Bytes Written(const std::vector<Kind>& kinds, void (*decorate)(TIFF*) = nullptr, Size size = Size()) {
  char path[] = "/tmp/zem_tiff_reader_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  // Byte order and BigTIFF hold for a whole file, so the first kind's mode serves all pages, and
  // the list must not be empty.
  TIFF* tiff = TIFFOpen(path, kinds[0].mode);
  for (std::size_t i = 0; tiff && i < kinds.size(); ++i) {
    SetTags(tiff, kinds[i], size);
    // Runs after SetTags, so it can replace a tag set there, and before the directory is written.
    if (decorate) decorate(tiff);
    WritePixels(tiff, kinds[i], std::uint32_t(i * 1000 + 17), size);
    // Ends the page and starts an empty directory, which is why the next page sets all its tags
    // anew.
    TIFFWriteDirectory(tiff);
  }
  if (tiff) TIFFClose(tiff);
  Bytes bytes;
  if (std::FILE* file = std::fopen(path, "rb")) {
    std::uint8_t chunk[65536];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
      bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
  }
  // The file was needed for libtiff to write to; the tests work on the bytes in memory.
  std::remove(path);
  return bytes;
}

// The directory offsets of every page, in order.
std::vector<std::uint64_t> DirectoriesOf(Bytes& bytes) {
  std::vector<std::uint64_t> offsets;
  char path[] = "/tmp/zem_tiff_pages_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) return offsets;
  close(fd);
  TIFF* tiff = TIFFOpen(path, "r");
  if (tiff) {
    // TIFFOpen has already read the first directory, so its offset is noted before moving on;
    // TIFFReadDirectory returns 0 after the last.
    do offsets.push_back(TIFFCurrentDirOffset(tiff));
    while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
  }
  std::remove(path);
  return offsets;
}

Picture LibraryPage(Bytes& bytes, int page) {
  // FreeImage reads from this buffer in place, so the bytes must outlive the handle.
  FIMEMORY* memory = FreeImage_OpenMemory(bytes.data(), DWORD(bytes.size()));
  Picture picture;
  if (page == 0) {
    // A plain load gives the first page; later pages have to be reached through a multi-page
    // handle.
    picture.reset(FreeImage_LoadFromMemory(FIF_TIFF, memory, 0));
  } else if (FIMULTIBITMAP* book = FreeImage_LoadMultiBitmapFromMemory(FIF_TIFF, memory, 0)) {
    if (FIBITMAP* locked = FreeImage_LockPage(book, page)) {
      // A locked page belongs to the book and goes with it, so the caller gets a copy. FALSE on
      // unlocking says that the page was not changed.
      picture.reset(FreeImage_Clone(locked));
      FreeImage_UnlockPage(book, locked, FALSE);
    }
    FreeImage_CloseMultiBitmap(book, 0);
  }
  FreeImage_CloseMemory(memory);
  return picture;
}

// Directory 0 stands for the file's first page, found through its header; other pages are asked
// for by the offsets from DirectoriesOf. The resolution is dropped here, and the test that needs
// it calls the reader directly.
Picture OurPage(const Bytes& bytes, std::uint64_t directory, int threads) {
  StoredResolution resolution;
  return ReadTiffPage({bytes.data(), bytes.size()}, directory, threads, resolution);
}


// Built on the first call and kept to the end of the program, so the references that Named hands
// out stay valid.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = [] {
    const int black = PHOTOMETRIC_MINISBLACK, white = PHOTOMETRIC_MINISWHITE, rgb = PHOTOMETRIC_RGB,
              palette = PHOTOMETRIC_PALETTE;
    const int integer = SAMPLEFORMAT_INT, real = SAMPLEFORMAT_IEEEFP;
    const int assoc = EXTRASAMPLE_ASSOCALPHA, unassoc = EXTRASAMPLE_UNASSALPHA;
    const int separate = PLANARCONFIG_SEPARATE;
    std::vector<Kind> list;
    auto add = [&](Kind kind) { list.push_back(kind); };
    // Depths and colour spaces, uncompressed.
    add({"bilevel", 1, 1, black});
    add({"bilevel min-is-white", 1, 1, white});
    add({"grey 4", 4, 1, black});
    add({"grey 4 min-is-white", 4, 1, white});
    add({"grey 8", 8, 1, black});
    add({"grey 8 min-is-white", 8, 1, white});
    add({"grey 8 signed", 8, 1, black, integer});
    add({"palette 1", 1, 1, palette});
    add({"palette 4", 4, 1, palette});
    add({"palette 8", 8, 1, palette});
    add({"rgb 8", 8, 3, rgb});
    add({"rgb 8 signed", 8, 3, rgb, integer});
    // The bare 1 after the colour space is the sample format, SAMPLEFORMAT_UINT, spelt out to
    // reach the extra sample. Further down, -1 stands for no ExtraSamples tag and the 1 after it
    // is PLANARCONFIG_CONTIG.
    add({"rgba 8", 8, 4, rgb, 1, unassoc});
    add({"rgba 8 associated", 8, 4, rgb, 1, assoc});
    add({"rgb and a sample 8", 8, 4, rgb, 1, EXTRASAMPLE_UNSPECIFIED});
    // Four samples where RGB has three, and no tag to say what the fourth is; the entry above has
    // the tag, with the value for unspecified.
    add({"rgb and an untold sample 8", 8, 4, rgb});
    add({"grey 16", 16, 1, black});
    add({"grey 16 min-is-white", 16, 1, white});
    add({"grey 16 signed", 16, 1, black, integer});
    add({"grey and alpha 16", 16, 2, black, 1, unassoc});
    add({"rgb 16", 16, 3, rgb});
    add({"rgba 16", 16, 4, rgb, 1, unassoc});
    add({"grey 32", 32, 1, black});
    add({"grey 32 signed", 32, 1, black, integer});
    add({"grey float", 32, 1, black, real});
    add({"grey float min-is-white", 32, 1, white, real});
    add({"grey double", 64, 1, black, real});
    add({"rgb float", 32, 3, rgb, real});
    add({"rgba float", 32, 4, rgb, real, unassoc});
    // Compressions and predictors.
    add({"rgb 8 lzw predictor", 8, 3, rgb, 1, -1, 1, COMPRESSION_LZW, PREDICTOR_HORIZONTAL});
    add({"rgba 8 deflate predictor", 8, 4, rgb, 1, unassoc, 1, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL});
    add({"grey 16 zstd predictor", 16, 1, black, 1, -1, 1, COMPRESSION_ZSTD, PREDICTOR_HORIZONTAL});
    add({"grey 8 packbits", 8, 1, black, 1, -1, 1, COMPRESSION_PACKBITS});
    add({"rgb float lzw float predictor", 32, 3, rgb, real, -1, 1, COMPRESSION_LZW, PREDICTOR_FLOATINGPOINT});
    add({"grey double deflate float predictor", 64, 1, black, real, -1, 1, COMPRESSION_DEFLATE,
         PREDICTOR_FLOATINGPOINT});
    add({"bilevel g3", 1, 1, white, 1, -1, 1, COMPRESSION_CCITTFAX3});
    add({"bilevel g4", 1, 1, white, 1, -1, 1, COMPRESSION_CCITTFAX4});
    add({"bilevel rle", 1, 1, white, 1, -1, 1, COMPRESSION_CCITTRLE});
    add({"rgb 8 jpeg", 8, 3, rgb, 1, -1, 1, COMPRESSION_JPEG});
    add({"grey 8 jpeg", 8, 1, black, 1, -1, 1, COMPRESSION_JPEG});
    add({"ycbcr jpeg", 8, 3, PHOTOMETRIC_YCBCR, 1, -1, 1, COMPRESSION_JPEG});
    add({"ycbcr jpeg tiled", 8, 3, PHOTOMETRIC_YCBCR, 1, -1, 1, COMPRESSION_JPEG, 0, true});
    // Tiles, planes, byte orders, BigTIFF, bit order.
    add({"rgb 8 tiled lzw", 8, 3, rgb, 1, -1, 1, COMPRESSION_LZW, PREDICTOR_HORIZONTAL, true});
    add({"bilevel tiled", 1, 1, black, 1, -1, 1, COMPRESSION_NONE, 0, true});
    add({"palette 4 tiled", 4, 1, palette, 1, -1, 1, COMPRESSION_NONE, 0, true});
    add({"rgba 16 tiled deflate", 16, 4, rgb, 1, unassoc, 1, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL, true});
    add({"rgb 8 planes", 8, 3, rgb, 1, -1, separate});
    add({"grey and alpha 16 planes", 16, 2, black, 1, unassoc, separate});
    add({"rgba float planes lzw", 32, 4, rgb, real, unassoc, separate, COMPRESSION_LZW, PREDICTOR_FLOATINGPOINT});
    add({"rgb 16 big-endian", 16, 3, rgb, 1, -1, 1, COMPRESSION_NONE, 0, false, "wb"});
    add({"grey double big-endian lzw", 64, 1, black, real, -1, 1, COMPRESSION_LZW, PREDICTOR_FLOATINGPOINT, false,
         "wb"});
    add({"rgb 8 bigtiff", 8, 3, rgb, 1, -1, 1, COMPRESSION_LZW, 0, false, "w8"});
    add({"grey 16 bigtiff big-endian tiled", 16, 1, black, 1, -1, 1, COMPRESSION_ZSTD, 0, true, "w8b"});
    // The fill order is the last member, so it is set by name rather than by spelling out all
    // those before it.
    Kind reversed{"bilevel lsb first", 1, 1, black};
    reversed.fillOrder = FILLORDER_LSB2MSB;
    add(reversed);
    // Kinds the library reads its own way.
    Kind noSamples{"grey 8 without SamplesPerPixel", 8, 1, black};
    noSamples.samplesTag = false;
    noSamples.ours = false;
    add(noSamples);
    // Marks a kind that our reader must decline. For these the tests check that no picture comes
    // back, and do not compare the library's.
    auto library = [&](Kind kind) {
      kind.ours = false;
      add(kind);
    };
    library({"cmyk 8", 8, 4, PHOTOMETRIC_SEPARATED});
    // Grey and alpha: the library makes a transparency table of the alpha.
    library({"grey and alpha 8", 8, 2, black, 1, unassoc});
    library({"grey and associated alpha 8", 8, 2, black, 1, assoc});
    library({"grey and a sample 8", 8, 2, black});
    library({"grey and alpha 8 planes", 8, 2, black, 1, unassoc, separate});
    library({"rgba 16 tiled planes", 16, 4, rgb, 1, unassoc, separate, COMPRESSION_NONE, 0, true});
    library({"grey 2", 2, 1, black});
    library({"grey 12", 12, 1, black});
    library({"grey half float", 16, 1, black, real});
    library({"rgb half float", 16, 3, rgb, real});
    library({"rgb 16 signed", 16, 3, rgb, integer});
    library({"rgb 32 unsigned", 32, 3, rgb});
    library({"rgb double", 64, 3, rgb, real});
    library({"grey 64 unsigned", 64, 1, black});
    library({"rgb 8 and two samples", 8, 5, rgb});
    library({"ycbcr packbits", 8, 3, PHOTOMETRIC_YCBCR, 1, -1, 1, COMPRESSION_PACKBITS});
    return list;
  }();
  return kinds;
}

// A name not in the table ends the whole test program, so a misspelt one cannot pass unnoticed.
// The first match is returned, so names must stay unique.
const Kind& Named(const std::string& name) {
  for (const Kind& kind : Kinds()) {
    if (kind.name == name) return kind;
  }
  std::abort();
}

TEST(TiffReader, GivesTheLibrarysPictureOfEveryKindItTakes) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Bytes bytes = Written({kind});
    ASSERT_FALSE(bytes.empty());
    const Picture theirs = LibraryPage(bytes, 0);
    for (int threads : {1, 4}) {
      const Picture ours = OurPage(bytes, 0, threads);
      // Looked at before the library's picture, which may be missing for such a kind without
      // failing the test.
      if (!kind.ours) {
        EXPECT_FALSE(ours) << "taken, though the library reads it its own way";
        continue;
      }
      // A failure here returns from the test, so the kinds after this one are not tried in that
      // run.
      ASSERT_TRUE(theirs) << "the library cannot read it";
      fixtures::ExpectSamePicture(ours.get(), theirs.get());
    }
  }
}

// Pictures large enough to be read on several threads (a thread for each
// 256 KB), each band of rows decoded by whichever thread takes it; the
// colour ones large enough (over 4 MB) to be decoded into memory of the
// program's own, touched first by the decoding threads.
TEST(TiffReader, GivesTheSamePictureOnAnyNumberOfThreads) {
  for (const char* name : {"rgb 8 lzw predictor", "rgb 8 tiled lzw", "rgb 8 planes", "bilevel g4", "rgb 8 jpeg",
                           "ycbcr jpeg", "rgba float planes lzw", "grey 16 bigtiff big-endian tiled"}) {
    SCOPED_TRACE(name);
    // An RGB picture of this size takes 1231 * 1201 * 3 = 4435293 bytes, just over 4 MB. Since
    // 1201 is both 240 * 5 + 1 and 75 * 16 + 1, the last strip holds a single row at either strip
    // height, and the last column of tiles is 15 pixels wide.
    Bytes bytes = Written({Named(name)}, nullptr, Size{1231, 1201});
    const Picture theirs = LibraryPage(bytes, 0);
    for (int threads : {1, 2, 7, 16}) {
      SCOPED_TRACE(threads);
      const Picture ours = OurPage(bytes, 0, threads);
      fixtures::ExpectSamePicture(ours.get(), theirs.get());
    }
  }
}

// Every page of a file of several kinds, each reached by its directory.
TEST(TiffReader, ReadsEveryPageAsTheLibraryDoes) {
  for (const char* mode : {"w", "w8b"}) {
    SCOPED_TRACE(mode);
    std::vector<Kind> kinds = {Named("palette 8"), Named("rgb 16"), Named("rgb 8 tiled lzw"), Named("rgb 8 planes"),
                               Named("bilevel")};
    // Written looks at the first kind's mode alone; setting all keeps the list consistent.
    for (Kind& kind : kinds) kind.mode = mode;
    Bytes bytes = Written(kinds);
    const std::vector<std::uint64_t> directories = DirectoriesOf(bytes);
    // Also keeps the indexing of directories below within bounds.
    ASSERT_EQ(directories.size(), kinds.size());
    for (std::size_t page = 0; page < kinds.size(); ++page) {
      SCOPED_TRACE(kinds[page].name);
      const Picture ours = OurPage(bytes, directories[page], 3);
      fixtures::ExpectSamePicture(ours.get(), LibraryPage(bytes, int(page)).get());
    }
  }
}

// Works as the `decorate` of Written. It replaces the unit that SetTags chose but not the numbers,
// so the page then says 300 and 150 dots per centimetre.
void AddMetadata(TIFF* tiff) {
  static const char profile[] = "a colour profile's bytes, as the library keeps them";
  static const char xmp[] = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF/></x:xmpmeta>";
  static const std::uint8_t iptc[] = {0x1C, 2, 120, 0, 7, 'c', 'a', 'p', 't', 'i', 'o', 'n', 0};
  TIFFSetField(tiff, TIFFTAG_ICCPROFILE, std::uint32_t(sizeof profile), profile);
  // Leaves out the string's closing zero, while the profile above is written with its own.
  TIFFSetField(tiff, TIFFTAG_XMLPACKET, std::uint32_t(sizeof xmp - 1), xmp);
  // libtiff counts this tag in units of four bytes: the 13 bytes of the array give 3 units, so 12
  // bytes are written and the last zero stays out.
  TIFFSetField(tiff, TIFFTAG_RICHTIFFIPTC, std::uint32_t(sizeof iptc / 4), iptc);
  TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, "a description");
  TIFFSetField(tiff, TIFFTAG_MAKE, "a make");
  TIFFSetField(tiff, TIFFTAG_ARTIST, "an artist");
  TIFFSetField(tiff, TIFFTAG_DATETIME, "2026:12:31 23:59:59");
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_RIGHTTOP);
  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
  TIFFSetField(tiff, TIFFTAG_DOCUMENTNAME, "a document");
  TIFFSetField(tiff, TIFFTAG_PAGENAME, "a page");
  TIFFSetField(tiff, TIFFTAG_SOFTWARE, "the writer");
}

TEST(TiffReader, GivesTheLibrarysMetadata) {
  for (const char* name : {"rgb 8", "rgba 8", "palette 8", "grey float"}) {
    SCOPED_TRACE(name);
    Bytes bytes = Written({Named(name)}, AddMetadata);
    const Picture ours = OurPage(bytes, 0, 2);
    fixtures::ExpectSamePicture(ours.get(), LibraryPage(bytes, 0).get());
  }
}

// A file cut short, or whose strips lie past its end, gives no picture:
// the library then reads it and says what it says today.
TEST(TiffReader, GivesNoPictureOfADamagedFile) {
  for (const Kind& kind : {Named("rgb 8"), Named("rgb 8 lzw predictor"), Named("rgb 8 tiled lzw")}) {
    SCOPED_TRACE(kind.name);
    // About 770 KB of RGB samples, roughly three times the 256 KB for a thread, so that damage is
    // also met with several threads at work. The 419 rows make 84 strips, the last of 4 rows.
    Bytes bytes = Written({kind}, nullptr, Size{613, 419});
    const std::vector<std::uint64_t> directories = DirectoriesOf(bytes);
    ASSERT_EQ(directories.size(), 1u);
    // The directory, written last, kept; the pixels before it cut short
    // by moving it down over them.
    Bytes cut(bytes.begin(), bytes.begin() + 8);
    const std::size_t directory = std::size_t(directories[0]);
    cut.insert(cut.end(), bytes.begin() + std::ptrdiff_t(directory), bytes.end());
    const std::uint32_t at = 8;
    // Bytes 4 to 7 of a classic TIFF header hold the first directory's offset in the file's byte
    // order. These kinds are written with mode "w", which uses the machine's own order, so a plain
    // copy will do. The offsets stored in the directory itself are left as they were.
    std::memcpy(cut.data() + 4, &at, 4);
    for (int threads : {1, 3, 8}) EXPECT_FALSE(OurPage(cut, 0, threads));
    // Only the last strip or tile cut short.
    Bytes shorter = bytes;
    // Drops the 100 bytes just before the directory, which then starts 100 bytes earlier; the
    // header is changed to match, the strip or tile offsets are not.
    shorter.resize(directory - 100);
    shorter.insert(shorter.end(), bytes.begin() + std::ptrdiff_t(directory), bytes.end());
    const std::uint32_t moved = std::uint32_t(directory - 100);
    std::memcpy(shorter.data() + 4, &moved, 4);
    for (int threads : {1, 8}) EXPECT_FALSE(OurPage(shorter, 0, threads));
  }
}

// The resolution kept beside a picture is written when the picture's own,
// in dots per metre, still rounds to it, whichever way a turn took it.
TEST(TiffReader, ExactResolutionFollowsThePicture) {
  Picture picture(FreeImage_Allocate(4, 4, 24));
  FreeImage_SetDotsPerMeterX(picture.get(), 11811);  // 300 dpi
  FreeImage_SetDotsPerMeterY(picture.get(), 5906);   // 150 dpi
  StoredResolution written = ResolutionToWrite(picture.get());
  // With nothing kept beside the picture, the answer comes from the whole number of dots per
  // metre: 11811 * 0.0254 = 299.9994, not quite 300.
  EXPECT_DOUBLE_EQ(written.x, 11811 * 0.0254);
  KeepStoredResolution(picture.get(), {300, 150});
  written = ResolutionToWrite(picture.get());
  // Now exact, because 300 / 0.0254 = 11811.02 and 150 / 0.0254 = 5905.51 round to the picture's
  // own 11811 and 5906.
  EXPECT_EQ(written.x, 300);
  EXPECT_EQ(written.y, 150);
  // The axes change places, as after a quarter turn, and the kept pair is expected to follow them.
  FreeImage_SetDotsPerMeterX(picture.get(), 5906);
  FreeImage_SetDotsPerMeterY(picture.get(), 11811);
  written = ResolutionToWrite(picture.get());
  EXPECT_EQ(written.x, 150);
  EXPECT_EQ(written.y, 300);
  // 2835 is what 72 dpi rounds to and fits neither kept number, so this axis falls back to its
  // dots per metre, about 72.009 dpi. The other still matches 300: each axis is judged by itself.
  FreeImage_SetDotsPerMeterX(picture.get(), 2835);
  written = ResolutionToWrite(picture.get());
  EXPECT_DOUBLE_EQ(written.x, 2835 * 0.0254);
  EXPECT_EQ(written.y, 300);
}

TEST(TiffReader, KeepsTheStoredResolutionInInches) {
  Bytes bytes = Written({Named("rgb 8")});
  StoredResolution resolution;
  const Picture ours = ReadTiffPage({bytes.data(), bytes.size()}, 0, 1, resolution);
  ASSERT_TRUE(ours);
  EXPECT_EQ(resolution.x, 300);
  EXPECT_EQ(resolution.y, 150);
  bytes = Written({Named("rgb 8")}, AddMetadata);  // in centimetres
  // Cleared so that the 300 from the first read cannot be taken for a result of the second.
  resolution = StoredResolution();
  const Picture again = ReadTiffPage({bytes.data(), bytes.size()}, 0, 1, resolution);
  // The page gives its resolution in centimetres, so no figure in inches is kept, and 0 says so.
  EXPECT_EQ(resolution.x, 0);
}

}  // namespace
