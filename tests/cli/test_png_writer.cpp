// The program's PNG writer: every kind it writes reads back through the
// image library as the picture written, and as the library's own PNG of it
// reads; its chunks carry the profile, resolution, XMP and EXIF; its bytes
// do not depend on the thread count.
#include "files/descriptor_stream.h"
#include "image/image_tag.h"
#include "png/png_stream.h"
#include "png/png_writer.h"
#include "support/fixtures.h"
#include "support/written_bytes.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using fixtures::Image;

namespace {

using Bytes = std::vector<std::uint8_t>;

// WritePng is handed the stream's IO functions and handle separately, and its result and reason go
// back to fixtures::WrittenBytes, which returns the bytes. `threads` is passed straight through,
// so a test can vary it alone.
Bytes OurPng(FIBITMAP* picture, int threads) {
  return fixtures::WrittenBytes([&](DescriptorStream& stream, std::string& reason) {
    return WritePng(picture, threads, stream.IO(), stream.Handle(), reason);
  });
}

// The image library's own file of `picture`, in memory; empty when it
// could not write one.
Bytes LibraryPng(FIBITMAP* picture) {
  Bytes bytes = fixtures::LibraryFile(FIF_PNG, picture);
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value; the caller still gets the empty vector.
  EXPECT_FALSE(bytes.empty());
  return bytes;
}

// The bits of every pixel, row by row, without the rows' padding.
bool SamePixels(FIBITMAP* a, FIBITMAP* b) {
  // Both bitmaps are walked by the size and depth of `a`, so callers must have established that
  // `b` has the same ones.
  const unsigned bits = FreeImage_GetWidth(a) * FreeImage_GetBPP(a);
  for (unsigned y = 0; y < FreeImage_GetHeight(a); ++y) {
    const BYTE* p = FreeImage_GetScanLine(a, int(y));
    const BYTE* q = FreeImage_GetScanLine(b, int(y));
    if (std::memcmp(p, q, bits / 8) != 0) return false;
    // Compares the pixels of a last, partly used byte, which sit in its high bits. A 1-bit row of
    // 301 pixels has 37 whole bytes and 5 bits left: 0xFF00 >> 5 is 0x07F8, cut to the byte 0xF8,
    // the top five bits. The bits below them are padding and may differ.
    if (bits % 8 && ((p[bits / 8] ^ q[bits / 8]) & BYTE(0xFF00 >> (bits % 8)))) return false;
  }
  return true;
}

// What pixel (x, y) of a bitmap of 1 to 8 bits shows: its palette colour
// and its opacity.
std::uint32_t Shown(FIBITMAP* picture, unsigned x, unsigned y) {
  BYTE index = 0;
  FreeImage_GetPixelIndex(picture, x, y, &index);
  const RGBQUAD colour = FreeImage_GetPalette(picture)[index];
  // A transparency table may be shorter than the palette; an index past its end is opaque.
  const BYTE alpha =
      index < FreeImage_GetTransparencyCount(picture) ? FreeImage_GetTransparencyTable(picture)[index] : 255;
  return std::uint32_t(colour.rgbRed) << 24 | colour.rgbGreen << 16 | colour.rgbBlue << 8 | alpha;
}

// The reading shows the picture: every pixel's colour and opacity alike
// (a palette picture may come back deeper), at the same resolution.
void ExpectShows(FIBITMAP* back, FIBITMAP* picture) {
  // A failed ASSERT leaves this function only, and the calling test goes on. It is fatal here
  // because the lines below use `back`.
  ASSERT_TRUE(back);
  ASSERT_EQ(FreeImage_GetWidth(back), FreeImage_GetWidth(picture));
  ASSERT_EQ(FreeImage_GetHeight(back), FreeImage_GetHeight(picture));
  EXPECT_EQ(FreeImage_GetDotsPerMeterX(back), FreeImage_GetDotsPerMeterX(picture));
  EXPECT_EQ(FreeImage_GetDotsPerMeterY(back), FreeImage_GetDotsPerMeterY(picture));
  if (FreeImage_GetBPP(picture) == 32 && FreeImage_GetBPP(back) == 24) {  // an opaque RGBA written as RGB
    // The library reports FIC_RGB for 32 bits only when no pixel has an alpha below 255, so this
    // proves that the dropped channel held nothing.
    ASSERT_EQ(FreeImage_GetColorType(picture), FIC_RGB);
    Image colours(FreeImage_ConvertTo24Bits(picture));
    EXPECT_TRUE(SamePixels(back, colours.get()));
    return;
  }
  // Pixels without a palette hold their values directly, so the rows can be compared as bytes.
  if (FreeImage_GetImageType(picture) != FIT_BITMAP || FreeImage_GetBPP(picture) > 8) {
    ASSERT_EQ(FreeImage_GetImageType(back), FreeImage_GetImageType(picture));
    ASSERT_EQ(FreeImage_GetBPP(back), FreeImage_GetBPP(picture));
    EXPECT_TRUE(SamePixels(back, picture));
    return;
  }
  // Indexes are not compared, because the reading may number its colours differently: a
  // white-first ramp can come back black-first and still show the same picture. Shown looks up
  // palette indexes, hence the limit of 8 bits.
  ASSERT_LE(FreeImage_GetBPP(back), 8u);
  // Counting first gives one failure with the number of wrong pixels, instead of one failure for
  // each pixel.
  int different = 0;
  for (unsigned y = 0; y < FreeImage_GetHeight(back); ++y) {
    for (unsigned x = 0; x < FreeImage_GetWidth(back); ++x) different += Shown(back, x, y) != Shown(picture, x, y);
  }
  EXPECT_EQ(different, 0);
}

// Two readings alike: type, depth, size, pixels, palette, transparency
// and resolution.
void ExpectSame(FIBITMAP* a, FIBITMAP* b) {
  // Stricter than ExpectShows: palettes and transparency tables must match as well, since both
  // arguments are readings by the same library. Depth and size are fatal because SamePixels relies
  // on them; the rest is only recorded, so one run can report several differences.
  ASSERT_TRUE(a && b);
  EXPECT_EQ(FreeImage_GetImageType(a), FreeImage_GetImageType(b));
  ASSERT_EQ(FreeImage_GetBPP(a), FreeImage_GetBPP(b));
  ASSERT_EQ(FreeImage_GetWidth(a), FreeImage_GetWidth(b));
  ASSERT_EQ(FreeImage_GetHeight(a), FreeImage_GetHeight(b));
  EXPECT_TRUE(SamePixels(a, b));
  EXPECT_EQ(fixtures::PaletteColours(a), fixtures::PaletteColours(b));
  EXPECT_EQ(fixtures::TransparencyOf(a), fixtures::TransparencyOf(b));
  EXPECT_EQ(FreeImage_GetDotsPerMeterX(a), FreeImage_GetDotsPerMeterX(b));
  EXPECT_EQ(FreeImage_GetDotsPerMeterY(a), FreeImage_GetDotsPerMeterY(b));
}

// A black-first (or white-first) grey ramp for any depth up to 8 bits.
void SetRamp(FIBITMAP* picture, bool whiteFirst) {
  RGBQUAD* palette = FreeImage_GetPalette(picture);
  const unsigned entries = FreeImage_GetColorsUsed(picture);
  for (unsigned i = 0; i < entries; ++i) {
    // Multiplying before dividing keeps the steps even: with 16 entries, entry 1 is 255 * 1 / 15 =
    // 17 and entry 15 is 255. White first, entry 0 takes the level of entry 15. The smallest
    // palette, at 1 bit, has two entries, so the divisor is at least 1.
    const BYTE level = BYTE(255 * (whiteFirst ? entries - 1 - i : i) / (entries - 1));
    palette[i] = {level, level, level, 0};
  }
}

// Gives each entry a colour of its own, as 255 - i never repeats within 256 entries; the other two
// channels wrap. The first two entries are not greys, so even a 1-bit picture cannot pass for a
// grey one.
void SetPalette(FIBITMAP* picture) {
  RGBQUAD* palette = FreeImage_GetPalette(picture);
  for (unsigned i = 0; i < FreeImage_GetColorsUsed(picture); ++i)
    palette[i] = {BYTE(i * 7), BYTE(255 - i), BYTE(i * 3 + 1), 0};
}

void SetTable(FIBITMAP* picture) {
  std::vector<BYTE> table(FreeImage_GetColorsUsed(picture));
  // The values wrap at 256: entry 6 gets 227 and entry 7 gets 264 - 256 = 8. As 37 is odd, no
  // value repeats in a table of up to 256 entries, so a shifted or reordered table shows.
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = BYTE(i * 37 + 5);
  FreeImage_SetTransparencyTable(picture, table.data(), int(table.size()));
}

struct Case {
  const char* name;
  FREE_IMAGE_TYPE type;
  unsigned bpp;
  int colourType, bitDepth;  // the PNG's
  // Runs on the finished random picture; nullptr leaves it as it is.
  std::function<void(FIBITMAP*)> prepare;
};

const Case kCases[] = {
    {"1-bit grey", FIT_BITMAP, 1, PNG_COLOR_TYPE_GRAY, 1, [](FIBITMAP* p) { SetRamp(p, false); }},
    {"1-bit white first", FIT_BITMAP, 1, PNG_COLOR_TYPE_GRAY, 1, [](FIBITMAP* p) { SetRamp(p, true); }},
    {"1-bit palette with tRNS", FIT_BITMAP, 1, PNG_COLOR_TYPE_PALETTE, 1,
     [](FIBITMAP* p) {
       SetPalette(p);
       SetTable(p);
     }},
    // The library calls a 4-bit grey ramp a palette.
    {"4-bit grey ramp", FIT_BITMAP, 4, PNG_COLOR_TYPE_PALETTE, 4, [](FIBITMAP* p) { SetRamp(p, false); }},
    {"4-bit white-first ramp", FIT_BITMAP, 4, PNG_COLOR_TYPE_PALETTE, 4, [](FIBITMAP* p) { SetRamp(p, true); }},
    {"4-bit palette with tRNS", FIT_BITMAP, 4, PNG_COLOR_TYPE_PALETTE, 4,
     [](FIBITMAP* p) {
       SetPalette(p);
       SetTable(p);
     }},
    {"8-bit grey", FIT_BITMAP, 8, PNG_COLOR_TYPE_GRAY, 8, [](FIBITMAP* p) { SetRamp(p, false); }},
    {"8-bit white first", FIT_BITMAP, 8, PNG_COLOR_TYPE_GRAY, 8, [](FIBITMAP* p) { SetRamp(p, true); }},
    {"8-bit grey with transparency", FIT_BITMAP, 8, PNG_COLOR_TYPE_PALETTE, 8,
     [](FIBITMAP* p) {
       // A grey ramp alone would be written as grey, but a grey PNG has no room for an opacity per
       // level, so this case expects a palette.
       SetRamp(p, false);
       SetTable(p);
     }},
    {"8-bit palette with tRNS", FIT_BITMAP, 8, PNG_COLOR_TYPE_PALETTE, 8,
     [](FIBITMAP* p) {
       SetPalette(p);
       SetTable(p);
     }},
    {"RGB 8", FIT_BITMAP, 24, PNG_COLOR_TYPE_RGB, 8, nullptr},
    {"RGBA 8", FIT_BITMAP, 32, PNG_COLOR_TYPE_RGB_ALPHA, 8, nullptr},
    {"RGBA 8 opaque", FIT_BITMAP, 32, PNG_COLOR_TYPE_RGB, 8,
     [](FIBITMAP* p) {
       // With every alpha at 255 the file is expected to be plain RGB, which sends ExpectShows
       // into its branch for 32 bits read back as 24.
       for (unsigned y = 0; y < FreeImage_GetHeight(p); ++y) {
         BYTE* row = FreeImage_GetScanLine(p, int(y));
         for (unsigned x = 0; x < FreeImage_GetWidth(p); ++x) row[4 * x + FI_RGBA_ALPHA] = 255;
       }
     }},
    {"grey 16", FIT_UINT16, 16, PNG_COLOR_TYPE_GRAY, 16, nullptr},
    {"RGB 16", FIT_RGB16, 48, PNG_COLOR_TYPE_RGB, 16, nullptr},
    {"RGBA 16", FIT_RGBA16, 64, PNG_COLOR_TYPE_RGB_ALPHA, 16, nullptr},
    {"RGBA 16 opaque", FIT_RGBA16, 64, PNG_COLOR_TYPE_RGB_ALPHA, 16,
     [](FIBITMAP* p) {
       // Unlike the 8-bit case, an opaque 16-bit picture is expected to keep its alpha channel.
       for (unsigned y = 0; y < FreeImage_GetHeight(p); ++y) {
         FIRGBA16* row = reinterpret_cast<FIRGBA16*>(FreeImage_GetScanLine(p, int(y)));
         for (unsigned x = 0; x < FreeImage_GetWidth(p); ++x) row[x].alpha = 65535;
       }
     }},
};

Image Make(const Case& c, int width, int height) {
  Image picture = fixtures::RandomImage(width, height, c.bpp, 4321, c.type);
  if (c.prepare) c.prepare(picture.get());
  // The two resolutions differ so that swapped axes would be noticed.
  FreeImage_SetDotsPerMeterX(picture.get(), 11811);
  FreeImage_SetDotsPerMeterY(picture.get(), 5906);
  return picture;
}

TEST(PngWriter, EveryKindReadsBackAsWrittenAndAsTheLibrarysOwnFile) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Odd sizes: rows ending inside a byte, and several segments.
    Image picture = Make(c, 301, int(3 * SegmentRows(301 * 8) + 7));
    const Bytes ours = OurPng(picture.get(), 4);
    Image back = fixtures::LibraryReading(FIF_PNG, ours);
    {
      SCOPED_TRACE("against the picture");
      ExpectShows(back.get(), picture.get());
    }
    SCOPED_TRACE("against the library's file");
    // The library's reading is a temporary that lives until the end of this statement, so the bare
    // pointer stays valid throughout ExpectSame.
    ExpectSame(back.get(), fixtures::LibraryReading(FIF_PNG, LibraryPng(picture.get())).get());
    // A PNG starts with 8 signature bytes, then the header chunk's length and type (8 more), the
    // width and the height (8 more). That puts the bit depth at byte 24 and the colour type at
    // byte 25.
    EXPECT_EQ(ours[25], c.colourType);
    EXPECT_EQ(ours[24], c.bitDepth);
  }
}

TEST(PngWriter, TheBytesAreTheSameOnAnyNumberOfThreads) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // 257 * 8 is the row size in bytes of the widest kind, 64 bits a pixel. The 3 extra rows keep
    // the height from being a whole multiple of SegmentRows.
    Image picture = Make(c, 257, int(5 * SegmentRows(257 * 8) + 3));
    const Bytes alone = OurPng(picture.get(), 1);
    EXPECT_EQ(OurPng(picture.get(), 8), alone);
    EXPECT_EQ(OurPng(picture.get(), 3), alone);
  }
}

// A photo's size of smooth colour: no larger than the library's PNG.
TEST(PngWriter, NoLargerThanTheLibrarysPng) {
  Image picture(FreeImage_Allocate(900, 700, 24));
  for (unsigned y = 0; y < 700; ++y) {
    BYTE* row = FreeImage_GetScanLine(picture.get(), int(y));
    for (unsigned x = 0; x < 900; ++x) {
      // No channel wraps, so the gradients have no sudden edges: the largest values are 224 + 6,
      // 233 + 4 and 228. The remainders add a little unevenness to two of the channels.
      row[3 * x] = BYTE(x / 4 + (x * y) % 7);
      row[3 * x + 1] = BYTE(y / 3 + (x ^ y) % 5);
      row[3 * x + 2] = BYTE((x + y) / 7);
    }
  }
  EXPECT_LE(OurPng(picture.get(), 4).size(), LibraryPng(picture.get()).size());
}

struct Chunks {
  std::string xmp, comment;
  Bytes exif;
  png_uint_32 x = 0, y = 0;
  // Stays -1 when the file has no pHYs chunk, which differs from libpng's own unit values.
  int unit = -1;
};

// The read callback for libpng; its IO pointer is the pair of file and offset made in ChunksOf.
// png_error does not return but jumps to the setjmp there, so a read past the end never reaches
// the copy.
void ReadData(png_structp png, png_bytep out, size_t size) {
  auto* at = static_cast<std::pair<const Bytes*, std::size_t>*>(png_get_io_ptr(png));
  if (at->second + size > at->first->size()) png_error(png, "past the end");
  std::memcpy(out, at->first->data() + at->second, size);
  at->second += size;
}

// The chunks libpng reads before the image data.
Chunks ChunksOf(const Bytes& file) {
  Chunks chunks;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::pair<const Bytes*, std::size_t> at{&file, 0};
  // Must come before the calls that read: an error inside libpng, or in ReadData, lands here. The
  // test is then marked as failed and the structures are freed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    ADD_FAILURE() << "libpng could not read the file";
    return chunks;
  }
  png_set_read_fn(png, &at, ReadData);
  // Stops at the first image data, so a chunk written after the pixels would count as missing.
  png_read_info(png, info);
  png_uint_32 length = 0;
  png_get_pHYs(png, info, &chunks.x, &chunks.y, &chunks.unit);
  png_bytep exif = nullptr;
  // The bytes belong to `info`, so they are copied out before it is destroyed; the same goes for
  // the texts below.
  if (png_get_eXIf_1(png, info, &length, &exif)) chunks.exif.assign(exif, exif + length);
  png_textp texts = nullptr;
  const int count = png_get_text(png, info, &texts, nullptr);
  for (int i = 0; i < count; ++i) {
    // The compression value is checked along with the key, as it tells the kinds of text chunk
    // apart. XMP must be an uncompressed iTXt and the comment a plain tEXt; otherwise the field
    // stays empty and the test's comparison fails.
    if (std::strcmp(texts[i].key, "XML:com.adobe.xmp") == 0 && texts[i].compression == PNG_ITXT_COMPRESSION_NONE)
      chunks.xmp = texts[i].text;
    if (std::strcmp(texts[i].key, "Comment") == 0 && texts[i].compression == PNG_TEXT_COMPRESSION_NONE)
      chunks.comment = texts[i].text;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return chunks;
}

// The profile of the file's iCCP chunk, inflated here (libpng's reader
// checks a profile's tags further than its writer does).
std::string ProfileIn(const Bytes& file) {
  // Starts behind the 8-byte signature. Each chunk has 12 bytes besides its data: length, type and
  // checksum. The header chunk, with 13 bytes of data, thus leads from 8 to 33.
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::size_t length = std::size_t(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
    const std::uint8_t* data = file.data() + at + 8;
    if (std::memcmp(file.data() + at + 4, "iCCP", 4) == 0) {
      const std::size_t name = std::strlen(reinterpret_cast<const char*>(data)) + 2;  // the name, its end, the method
      // Room for 64 KB; a larger profile would make uncompress fail and give an empty string, as a
      // file without the chunk does. On success `size` becomes the inflated length.
      std::vector<Bytef> profile(1 << 16);
      uLongf size = uLongf(profile.size());
      if (uncompress(profile.data(), &size, data + name, uLong(length - name)) != Z_OK) return "";
      return std::string(profile.begin(), profile.begin() + long(size));
    }
    at += length + 12;
  }
  return "";
}

TEST(PngWriter, ChunksCarryTheProfileResolutionXmpCommentsAndExif) {
  Image picture = fixtures::RandomImage(40, 30, 24, 9);
  std::vector<BYTE> profile(132, 0);  // a display RGB profile libpng takes
  // A profile begins with its own size as a big-endian 32-bit number, so this must follow the
  // length of the vector above.
  profile[3] = 132;
  std::memcpy(&profile[8], "\x02\x10\x00\x00mntrRGB XYZ ", 16);
  std::memcpy(&profile[36], "acsp", 4);
  const BYTE d50[12] = {0, 0, 0xF6, 0xD6, 0, 1, 0, 0, 0, 0, 0xD3, 0x2D};
  std::memcpy(&profile[68], d50, 12);
  FreeImage_CreateICCProfile(picture.get(), profile.data(), long(profile.size()));
  FreeImage_SetDotsPerMeterX(picture.get(), 11811);  // 300 dpi is 11811.02 a metre: kept as stored
  FreeImage_SetDotsPerMeterY(picture.get(), 5905);
  const std::string xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"></x:xmpmeta>";
  // The tag's length counts the terminating zero, while the text expected back from the chunk does
  // not. Likewise "turned" has six letters and is stored with length 7.
  SetTag(picture.get(), FIMD_XMP, "XMLPacket", FIDT_ASCII, DWORD(xmp.size() + 1), xmp.c_str());
  SetTag(picture.get(), FIMD_COMMENTS, "Comment", FIDT_ASCII, 7, "turned");
  const BYTE exif[] = {'E',  'x',  'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                       0x12, 0x01, 3,   0,   1, 0, 0,   0,   1,  0, 0, 0, 0, 0, 0, 0};
  SetTag(picture.get(), FIMD_EXIF_RAW, "ExifRaw", FIDT_BYTE, DWORD(sizeof exif), exif);
  const Bytes file = OurPng(picture.get(), 2);
  const Chunks chunks = ChunksOf(file);
  EXPECT_EQ(ProfileIn(file), std::string(profile.begin(), profile.end()));
  EXPECT_EQ(chunks.x, 11811u);
  EXPECT_EQ(chunks.y, 5905u);
  EXPECT_EQ(chunks.unit, PNG_RESOLUTION_METER);
  EXPECT_EQ(chunks.xmp, xmp);
  EXPECT_EQ(chunks.comment, "turned");
  // The tag starts with the six bytes "Exif", 0, 0, which the PNG chunk does not carry: of the 32
  // bytes, the last 26 are expected.
  EXPECT_EQ(chunks.exif, Bytes(exif + 6, exif + sizeof exif));
}

TEST(PngWriter, KindsPngCannotHoldAreRefused) {
  std::string reason;
  for (FREE_IMAGE_TYPE type : {FIT_FLOAT, FIT_INT16, FIT_RGBF}) {
    // Each type is allocated at its own depth: 96 bits for three floats, 16 for a short, 32 for
    // one float.
    Image picture(FreeImage_AllocateT(type, 4, 4, type == FIT_RGBF ? 96 : type == FIT_INT16 ? 16 : 32));
    EXPECT_FALSE(PngTakes(picture.get(), reason)) << type;
  }
  // A standard bitmap of 16 bits is refused although the FIT_UINT16 picture of the same depth in
  // kCases is written, so depth alone does not decide.
  Image sixteen(FreeImage_Allocate(4, 4, 16));
  EXPECT_FALSE(PngTakes(sixteen.get(), reason));
  EXPECT_FALSE(reason.empty());
}

}  // namespace
