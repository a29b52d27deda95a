// The program's PNG reader against the image library's: for every kind of
// PNG (libpng's own files, interlaced ones among them, and the library's
// and the program's PNG writers' files), either the same picture attribute
// by attribute and pixel for pixel, on one, two and three threads, or no
// picture, so that the library reads the file as before.
#include "files/descriptor_stream.h"
#include "image/image_tag.h"
#include "png/png_reader.h"
#include "png/png_row_relay.h"
#include "png/png_writer.h"
#include "support/fixtures.h"
#include "support/same_picture.h"
#include "support/written_bytes.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Picture = Image;
using Bytes = std::vector<std::uint8_t>;

// What a file written by libpng holds besides its pixels.
enum Extra : unsigned {
  kKey = 1,           // tRNS: a colour key, or alpha for palette entries
  kInterlaced = 2,    // Adam7
  kGamma = 4,         // gAMA of 1.0
  kDisplayGamma = 8,  // gAMA of 1 / 2.2, which asks for no correction
  kBackground = 16,   // bKGD
  kSignificant = 32,  // sBIT
  kMetadata = 64,     // pHYs, tEXt, zTXt, iTXt XMP and eXIf
  kTextAfter = 128,   // a tEXt chunk after the image data
};

struct Kind {
  const char* name;
  int depth, colour;
  unsigned extras = 0;
  bool ours = true;  // the program's reader takes it
};

std::uint32_t Noise(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 24;
}

int ChannelsOf(int colour) {
  switch (colour) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
  }
}

void Append(png_structp png, png_bytep data, size_t size) {
  Bytes* bytes = static_cast<Bytes*>(png_get_io_ptr(png));
  bytes->insert(bytes->end(), data, data + size);
}
void Flush(png_structp) {}

png_text Text(int compression, const char* key, const char* words) {
  png_text text{};
  text.compression = compression;
  text.key = const_cast<char*>(key);
  text.text = const_cast<char*>(words);
  text.lang = const_cast<char*>("");
  text.lang_key = const_cast<char*>("");
  return text;
}

void SetMetadata(png_structp png, png_infop info) {
  png_set_pHYs(png, info, 11811, 5906, PNG_RESOLUTION_METER);
  png_text texts[3] = {Text(PNG_TEXT_COMPRESSION_NONE, "Title", "a title"),
                       Text(PNG_TEXT_COMPRESSION_zTXt, "Description", "a description"),
                       Text(PNG_ITXT_COMPRESSION_NONE, "XML:com.adobe.xmp",
                            "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF/></x:xmpmeta>")};
  png_set_text(png, info, texts, 3);
  static png_byte exif[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  png_set_eXIf_1(png, info, png_uint_32(sizeof exif), exif);
}

// The header chunks of `kind`; the colour key is the first pixel's.
void SetHeader(png_structp png, png_infop info, const Kind& kind, int width, int height, const Bytes& firstRow) {
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), kind.depth, kind.colour,
               kind.extras & kInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (kind.colour == PNG_COLOR_TYPE_PALETTE) {
    png_color colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {png_byte(i), png_byte(255 - i), png_byte(i * 7)};
    png_set_PLTE(png, info, colours, 1 << kind.depth);
    static png_byte alpha[] = {0, 128, 200};
    if (kind.extras & kKey) png_set_tRNS(png, info, alpha, kind.depth == 1 ? 2 : 3, nullptr);
  } else if (kind.extras & kKey) {
    png_color_16 key{};
    const int sample = kind.depth == 16 ? firstRow[0] << 8 | firstRow[1] : firstRow[0] >> (8 - kind.depth);
    key.gray = key.red = png_uint_16(sample);
    key.green = png_uint_16(kind.depth == 16 ? firstRow[2] << 8 | firstRow[3] : kind.depth == 8 ? firstRow[1] : 0);
    key.blue = png_uint_16(kind.depth == 16 ? firstRow[4] << 8 | firstRow[5] : kind.depth == 8 ? firstRow[2] : 0);
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  if (kind.extras & kGamma) png_set_gAMA(png, info, 1.0);
  if (kind.extras & kDisplayGamma) png_set_gAMA(png, info, 1 / 2.2);
  if (kind.extras & kBackground) {
    png_color_16 background{1, 10, 20, 30, 1};
    png_set_bKGD(png, info, &background);
  }
  if (kind.extras & kSignificant) {
    const png_byte bits = png_byte(kind.depth == 16 ? 12 : kind.depth == 8 ? 5 : kind.depth);
    png_color_8 significant{bits, bits, bits, bits, bits};
    png_set_sBIT(png, info, &significant);
  }
  if (kind.extras & kMetadata) SetMetadata(png, info);
}

// A PNG of `kind` written by libpng; its rows are noise, each of them but
// the last starting with the colour key.
Bytes Written(const Kind& kind, int width = 37, int height = 29) {
  Bytes bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &bytes, Append, Flush);
  const std::size_t rowBytes = (std::size_t(width) * ChannelsOf(kind.colour) * kind.depth + 7) / 8;
  std::vector<Bytes> rows(std::size_t(height), Bytes(rowBytes, 0));
  std::uint32_t seed = std::uint32_t(kind.depth * 100 + kind.colour);
  for (Bytes& row : rows)
    for (std::uint8_t& byte : row) byte = std::uint8_t(Noise(seed));
  const std::size_t keyBytes = std::max<std::size_t>(1, std::size_t(ChannelsOf(kind.colour) * kind.depth / 8));
  for (int y = 1; y + 1 < height; ++y) std::memcpy(rows[std::size_t(y)].data(), rows[0].data(), keyBytes);
  SetHeader(png, info, kind, width, height, rows[0]);
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  for (Bytes& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_text after = Text(PNG_TEXT_COMPRESSION_NONE, "Comment", "after the pixels");
  // Chunks after the image data from an info of their own: libpng would
  // write the header's eXIf again.
  png_infop end = png_create_info_struct(png);
  if (kind.extras & kTextAfter) png_set_text(png, end, &after, 1);
  png_write_end(png, end);
  png_destroy_info_struct(png, &end);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

Picture LibraryPicture(Bytes& bytes) {
  FIMEMORY* memory = FreeImage_OpenMemory(bytes.data(), DWORD(bytes.size()));
  Picture picture(FreeImage_LoadFromMemory(FIF_PNG, memory, 0));
  FreeImage_CloseMemory(memory);
  return picture;
}

Picture OurPicture(const Bytes& bytes, int threads) {
  const PngBytes view{bytes.data(), bytes.size()};
  const Picture header = PngLibraryHeader(view);
  return ReadPng(view, header.get(), threads);
}

void ExpectTheLibrarysPicture(Bytes& bytes, bool ours) {
  const Picture theirs = LibraryPicture(bytes);
  ASSERT_TRUE(theirs) << "the library cannot read it";
  for (int threads : {1, 2, 3}) {
    SCOPED_TRACE(threads);
    const Picture mine = OurPicture(bytes, threads);
    if (ours) {
      fixtures::ExpectSamePicture(mine.get(), theirs.get());
    } else {
      EXPECT_FALSE(mine) << "taken, though the library reads it its own way";
    }
  }
}

const int kGrey = PNG_COLOR_TYPE_GRAY, kPalette = PNG_COLOR_TYPE_PALETTE, kRgb = PNG_COLOR_TYPE_RGB,
          kGreyAlpha = PNG_COLOR_TYPE_GRAY_ALPHA, kRgba = PNG_COLOR_TYPE_RGB_ALPHA;

TEST(PngReader, GivesTheLibrarysPictureOfEveryKindLibpngWrites) {
  const Kind kinds[] = {
      {"grey 1", 1, kGrey},
      {"grey 2", 2, kGrey},
      {"grey 4", 4, kGrey},
      {"grey 8", 8, kGrey},
      {"grey 16", 16, kGrey},
      {"grey 1 keyed", 1, kGrey, kKey},
      {"grey 2 keyed", 2, kGrey, kKey},
      {"grey 4 keyed", 4, kGrey, kKey},
      {"grey 8 keyed", 8, kGrey, kKey},
      {"grey 16 keyed", 16, kGrey, kKey},
      {"palette 1", 1, kPalette},
      {"palette 2", 2, kPalette},
      {"palette 4", 4, kPalette},
      {"palette 8", 8, kPalette},
      {"palette 1 with alpha", 1, kPalette, kKey},
      {"palette 4 with alpha", 4, kPalette, kKey},
      {"palette 8 with alpha", 8, kPalette, kKey},
      {"rgb 8", 8, kRgb},
      {"rgb 16", 16, kRgb},
      {"rgb 8 keyed", 8, kRgb, kKey},
      {"rgb 16 keyed", 16, kRgb, kKey},
      {"grey and alpha 8", 8, kGreyAlpha},
      {"grey and alpha 16", 16, kGreyAlpha},
      {"rgba 8", 8, kRgba},
      {"rgba 16", 16, kRgba},
      {"rgb 8 interlaced", 8, kRgb, kInterlaced},
      {"grey 1 interlaced", 1, kGrey, kInterlaced},
      {"palette 4 interlaced with alpha", 4, kPalette, kInterlaced | kKey},
      {"rgba 16 interlaced", 16, kRgba, kInterlaced},
      {"rgb 8 gamma 1", 8, kRgb, kGamma},
      {"grey 8 gamma 1", 8, kGrey, kGamma},
      {"rgb 16 gamma 1", 16, kRgb, kGamma},
      {"rgba 8 gamma 1", 8, kRgba, kGamma},
      {"grey and alpha 16 gamma 1", 16, kGreyAlpha, kGamma},
      {"grey 16 keyed gamma 1", 16, kGrey, kKey | kGamma},
      {"palette 8 gamma 1", 8, kPalette, kGamma},
      {"rgb 8 display gamma", 8, kRgb, kDisplayGamma},
      {"rgb 8 significant bits", 8, kRgb, kSignificant},
      {"rgb 16 significant bits", 16, kRgb, kSignificant},
      {"grey 4 significant bits", 4, kGrey, kSignificant},
      {"rgb 16 significant bits gamma 1", 16, kRgb, kSignificant | kGamma},
      {"rgba 8 interlaced gamma 1", 8, kRgba, kInterlaced | kGamma},
      {"rgb 8 background", 8, kRgb, kBackground},
      {"grey 16 background", 16, kGrey, kBackground},
      {"palette 8 background", 8, kPalette, kBackground},
      {"rgb 8 metadata", 8, kRgb, kMetadata},
      {"palette 4 metadata", 4, kPalette, kMetadata | kKey},
      {"rgba 16 metadata", 16, kRgba, kMetadata},
      {"rgb 8 text after the pixels", 8, kRgb, kTextAfter, false},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    Bytes bytes = Written(kind);
    ASSERT_FALSE(bytes.empty());
    ExpectTheLibrarysPicture(bytes, kind.ours);
  }
}

// A resolution, XMP packet, comment and EXIF block. (libpng finds the
// small made-up profiles of the other tests "too short" as it reads them,
// so a file with one goes to the library.)
void AddMetadata(FIBITMAP* picture) {
  FreeImage_SetDotsPerMeterX(picture, 11811);
  FreeImage_SetDotsPerMeterY(picture, 5905);
  const std::string xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"></x:xmpmeta>";
  SetTag(picture, FIMD_XMP, "XMLPacket", FIDT_ASCII, DWORD(xmp.size() + 1), xmp.c_str());
  SetTag(picture, FIMD_COMMENTS, "Comment", FIDT_ASCII, 7, "turned");
  const BYTE exif[] = {'E',  'x',  'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                       0x12, 0x01, 3,   0,   1, 0, 0,   0,   1,  0, 0, 0, 0, 0, 0, 0};
  SetTag(picture, FIMD_EXIF_RAW, "ExifRaw", FIDT_BYTE, DWORD(sizeof exif), exif);
}

Bytes ProgramPng(FIBITMAP* picture) {
  return fixtures::WrittenBytes([&](DescriptorStream& stream, std::string& reason) {
    return WritePng(picture, 3, stream.IO(), stream.Handle(), reason);
  });
}

// Pictures of every kind the library and the program write, tall enough
// to be handed over in several batches, with and without metadata.
TEST(PngReader, GivesTheLibrarysPictureOfTheWritersFiles) {
  struct Case {
    const char* name;
    FREE_IMAGE_TYPE type;
    unsigned bpp;
    bool transparent;
  };
  const Case cases[] = {
      {"1-bit", FIT_BITMAP, 1, false},    {"4-bit", FIT_BITMAP, 4, false},
      {"8-bit", FIT_BITMAP, 8, false},    {"8-bit with a table", FIT_BITMAP, 8, true},
      {"24-bit", FIT_BITMAP, 24, false},  {"32-bit", FIT_BITMAP, 32, false},
      {"grey 16", FIT_UINT16, 16, false}, {"RGB 16", FIT_RGB16, 48, false},
      {"RGBA 16", FIT_RGBA16, 64, false},
  };
  for (const Case& c : cases) {
    for (bool metadata : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (metadata ? " with metadata" : ""));
      Picture picture = fixtures::RandomImage(301, 1031, c.bpp, 77, c.type);
      if (c.bpp == 4) {
        RGBQUAD* palette = FreeImage_GetPalette(picture.get());
        for (int i = 0; i < 16; ++i) palette[i] = {BYTE(i * 16), BYTE(255 - i), BYTE(i * 3), 0};
      }
      if (c.transparent) {
        BYTE table[256];
        for (int i = 0; i < 256; ++i) table[i] = BYTE(255 - i);
        FreeImage_SetTransparencyTable(picture.get(), table, 200);
      }
      if (metadata) AddMetadata(picture.get());
      for (int writer = 0; writer < 2; ++writer) {
        SCOPED_TRACE(writer ? "the program's file" : "the library's file");
        Bytes bytes = writer ? ProgramPng(picture.get()) : fixtures::LibraryFile(FIF_PNG, picture.get());
        ASSERT_FALSE(bytes.empty());
        ExpectTheLibrarysPicture(bytes, true);
      }
    }
  }
}

// A file cut short, or with a byte of its image data or a chunk's checksum
// changed, gives no picture: the library then reads it and says what it
// says today.
TEST(PngReader, GivesNoPictureOfADamagedFile) {
  Bytes good = Written({"rgb 8", 8, kRgb}, 301, 211);
  ASSERT_FALSE(good.empty());
  ASSERT_TRUE(OurPicture(good, 2));
  const std::size_t idat = 8 + 25;  // after the signature and IHDR
  ASSERT_EQ(std::memcmp(&good[idat + 4], "IDAT", 4), 0);
  const std::size_t idatSize =
      std::size_t(good[idat] << 24 | good[idat + 1] << 16 | good[idat + 2] << 8 | good[idat + 3]);
  struct Damage {
    const char* name;
    std::size_t at;  // the byte changed, or where the file is cut
    bool cut;
  };
  const Damage damages[] = {
      {"cut inside the image data", idat + 8 + idatSize / 2, true},
      {"cut before IEND", good.size() - 12, true},
      {"cut inside IHDR", 20, true},
      {"a changed checksum of IHDR", 8 + 8 + 13, false},
      {"a changed byte of the image data", idat + 8 + idatSize / 2, false},
      {"a changed checksum of the image data", idat + 8 + idatSize, false},
      {"a changed checksum of IEND", good.size() - 1, false},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    Bytes bytes = good;
    if (damage.cut) {
      bytes.resize(damage.at);
    } else {
      bytes[damage.at] ^= 0x5A;
    }
    for (int threads : {1, 2, 3}) EXPECT_FALSE(OurPicture(bytes, threads));
  }
}

// When the picture cannot be made (memory runs out), the decoding side is
// told to stop, and there is no picture; when it can, every row lands in
// its place, the first at the top.
TEST(PngReader, RowRelayStopsWithoutAPictureAndPutsEveryRowWithOne) {
  const auto copy = [](std::uint8_t* into, const std::uint8_t* row) { std::memcpy(into, row, 3); };
  {
    // Rows of a batch each: at most 64 batches wait before the decoding
    // does, so the failure stops it before the last row.
    const std::size_t rowBytes = std::size_t(1) << 18;
    RowRelay relay([] { return Picture(); }, copy, rowBytes, 100);
    unsigned count = 0, handed = 0;
    while (std::uint8_t* rows = relay.Next(count)) {
      std::memset(rows, 1, count * rowBytes);
      relay.Filled();
      handed += count;
    }
    EXPECT_LT(handed, 100u);
    EXPECT_FALSE(relay.Finish());
  }
  const unsigned height = 200003;  // many batches of 1-pixel rows
  RowRelay relay([] { return Picture(FreeImage_Allocate(1, int(height), 24)); }, copy, 3, height);
  unsigned count = 0, next = 0;
  while (std::uint8_t* rows = relay.Next(count)) {
    for (unsigned i = 0; i < count; ++i, ++next) std::memcpy(rows + 3 * i, &next, 3);
    relay.Filled();
  }
  const Picture picture = relay.Finish();
  ASSERT_TRUE(picture);
  int misplaced = 0;
  for (unsigned y = 0; y < height; ++y) {
    unsigned value = 0;
    std::memcpy(&value, FreeImage_GetScanLine(picture.get(), int(height - 1 - y)), 3);
    misplaced += value != y;
  }
  EXPECT_EQ(misplaced, 0);
}

}  // namespace
