// The program's JP2 writer: every kind it writes reads back through the
// image library as the picture written, with its colour profile; without
// a profile or metadata its bytes are the library's own file's; its boxes
// carry the profile, resolution, XMP and EXIF as exiftool reads them; its
// bytes do not depend on the thread count.
#include "files/descriptor_stream.h"
#include "jp2/jp2_writer.h"
#include "support/fixtures.h"
#include "support/program_folder.h"
#include "support/raw_exif.h"
#include "support/written_bytes.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using fixtures::Image;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs WriteJp2 inside the lambda that fixtures::WrittenBytes is given, so a test gets the
// finished file as a byte vector it can compare whole or cut into boxes with BoxesOf.
Bytes OurJp2(FIBITMAP* picture, int ratio, int threads) {
  return fixtures::WrittenBytes([&](DescriptorStream& stream, std::string& reason) {
    return WriteJp2(picture, ratio, threads, stream.IO(), stream.Handle(), reason);
  });
}

// Needs four readable bytes. 00 00 00 0C gives 12. The casts come before the shifts so that a
// first byte of 0x80 or more is not shifted into the sign bit of an int.
std::uint32_t BigEnd32(const std::uint8_t* bytes) {
  return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

// The boxes of a JP2 file by type ("jp2h/colr" for one in the header; a
// uuid box by "uuid" and its first 4 bytes), each one's body; a type met
// twice fails.
std::map<std::string, Bytes> BoxesOf(const Bytes& file, std::size_t at = 0, std::size_t end = 0,
                                     const std::string& within = "") {
  std::map<std::string, Bytes> boxes;
  // An end of 0 stands for the whole file. The recursive calls pass the end of the box they open,
  // which is at least 8 and so cannot be mistaken for it.
  if (end == 0) end = file.size();
  while (at + 8 <= end) {
    const std::size_t length = BigEnd32(file.data() + at);
    // A box's length counts its own 8-byte header, so anything smaller is rejected; a length of 0
    // would otherwise keep the loop in place for ever. The subtraction cannot wrap, because the
    // loop condition has already shown that 8 bytes remain.
    if (length < 8 || length > end - at) {
      ADD_FAILURE() << "a box's length runs past its end";
      break;
    }
    std::string type = within + std::string(reinterpret_cast<const char*>(file.data() + at + 4), 4);
    // A uuid box's body starts with a 16-byte identifier. Adding its first 4 bytes to the key
    // keeps the XMP and EXIF boxes apart, which would otherwise count as one type met twice.
    if (type == "uuid" && length >= 12) type += std::string(reinterpret_cast<const char*>(file.data() + at + 8), 4);
    EXPECT_EQ(boxes.count(type), 0u) << type;
    boxes[type] = Bytes(file.begin() + long(at + 8), file.begin() + long(at + length));
    // These two boxes hold other boxes, so their bodies are walked again under a longer prefix.
    // Each stays in the map whole as well, so a change in an inner box also changes the entry of
    // its parent. The space in "res " belongs to the four-character type.
    if (type == "jp2h" || type == "jp2h/res ") {
      for (auto& inner : BoxesOf(file, at + 8, at + length, type + "/")) boxes.insert(inner);
    }
    at += length;
  }
  // Fails when 1 to 7 stray bytes follow the last box, and also after the break above.
  EXPECT_EQ(at, end);
  return boxes;
}

// Every pixel's bytes alike, without the rows' padding.
bool SamePixels(FIBITMAP* a, FIBITMAP* b) {
  // The shape is compared first, so that the memcmp below reads the same number of bytes from both
  // rows and stays inside each.
  if (FreeImage_GetWidth(a) != FreeImage_GetWidth(b) || FreeImage_GetHeight(a) != FreeImage_GetHeight(b) ||
      FreeImage_GetBPP(a) != FreeImage_GetBPP(b) || FreeImage_GetImageType(a) != FreeImage_GetImageType(b)) {
    return false;
  }
  for (unsigned y = 0; y < FreeImage_GetHeight(a); ++y) {
    // The length counts pixel bytes: 67 pixels of 24 bits are 201 bytes, while the stored row is
    // padded to 204. The division is exact for depths that are a multiple of 8, as all in kKinds
    // are.
    if (std::memcmp(FreeImage_GetScanLine(a, int(y)), FreeImage_GetScanLine(b, int(y)),
                    FreeImage_GetWidth(a) * FreeImage_GetBPP(a) / 8) != 0) {
      return false;
    }
  }
  return true;
}

// A display profile of `space` ("GRAY", "RGB ") that says its size and
// signature, its one tag a white point, and bytes counting up to `size`.
Bytes Profile(const char* space, std::size_t size = 560) {
  Bytes profile(size);
  // Steps of 7 modulo 256 give 256 different values before repeating, so lost or shifted bytes
  // show up in a comparison.
  for (std::size_t i = 0; i < size; ++i) profile[i] = std::uint8_t(i * 7);
  const auto put = [&profile](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) profile[at + std::size_t(i)] = std::uint8_t(value >> (24 - 8 * i));
  };
  put(0, std::uint32_t(size));
  // The full layout needs 164 bytes: a 128-byte header, a 4-byte tag count, one 12-byte tag entry
  // and 20 bytes of tag data. A shorter profile gets its size field and the pattern, nothing more.
  if (size < 164) return profile;
  std::memcpy(&profile[4], "\0\0\0\0\x02\x10\0\0mntr", 12);
  std::memcpy(&profile[16], space, 4);
  std::memcpy(&profile[20], "XYZ ", 4);
  // Clears bytes 24 to 127, so that the pattern does not end up in the header's remaining fields.
  // It has to run before the signature at 36 and the white point at 68 are written, since both lie
  // in that range.
  std::memset(&profile[24], 0, 104);
  std::memcpy(&profile[36], "acsp", 4);
  // The values are 16.16 fixed point: 0x10000 is 1.0, 0xF6D6 is 63190 / 65536, about 0.9642, and
  // 0xD32D about 0.8249.
  const std::uint32_t d50[3] = {0xF6D6, 0x10000, 0xD32D};
  for (int i = 0; i < 3; ++i) put(68 + 4 * std::size_t(i), d50[i]);
  // The tag table: one entry, whose data starts at 144 (128 + 4 + 12) and takes 20 bytes, ending
  // at 164.
  put(128, 1);
  std::memcpy(&profile[132], "wtpt", 4);
  put(136, 144);
  put(140, 20);
  std::memcpy(&profile[144], "XYZ \0\0\0\0", 8);
  for (int i = 0; i < 3; ++i) put(152 + 4 * std::size_t(i), d50[i]);
  return profile;
}

// The cast is there because the library's parameter is not const. The library keeps its own copy,
// so the vector need not outlive the call.
void SetProfile(FIBITMAP* picture, const Bytes& profile) {
  FreeImage_CreateICCProfile(picture, const_cast<std::uint8_t*>(profile.data()), long(profile.size()));
}

// The type is needed beside the depth: 16 bits can be FIT_UINT16 grey or a 565 bitmap, and the
// writer takes the first and refuses the second.
struct Kind {
  const char* name;
  FREE_IMAGE_TYPE type;
  unsigned bpp;
};

// The pixel formats most tests here loop over. Grey and Alpha must sort a new entry correctly,
// since they choose its profile's colour space and whether a channel box is expected.
const Kind kKinds[] = {
    {"8-bit grey", FIT_BITMAP, 8}, {"grey 16", FIT_UINT16, 16}, {"RGB 8", FIT_BITMAP, 24},
    {"RGBA 8", FIT_BITMAP, 32},    {"RGB 16", FIT_RGB16, 48},   {"RGBA 16", FIT_RGBA16, 64},
};

bool Grey(const Kind& kind) { return kind.bpp == 8 || kind.type == FIT_UINT16; }
// The depth test is enough for this table, where 32 bits means RGBA; a FIT_FLOAT picture also has
// 32 bits and would be taken for one with alpha.
bool Alpha(const Kind& kind) { return kind.bpp == 32 || kind.type == FIT_RGBA16; }

Image Make(const Kind& kind, int width, int height) {
  Image picture = fixtures::RandomImage(width, height, kind.bpp, 77, kind.type);
  // An 8-bit picture's samples are palette indices, so it counts as grey through its palette; the
  // writer refuses an 8-bit picture with a coloured one.
  if (kind.bpp == 8) fixtures::SetGreyPalette(picture.get(), false);
  return picture;
}

TEST(Jp2Writer, EveryKindReadsBackLosslesslyWithItsProfileAtAnySize) {
  struct Size {
    int width, height;
  };
  // The library's writer refuses sides under 32 pixels; fewer resolutions
  // code them.
  const Size sizes[] = {{67, 43}, {31, 2}, {1, 1}, {300, 9}};
  for (const Kind& kind : kKinds) {
    for (const Size& size : sizes) {
      SCOPED_TRACE(std::string(kind.name) + " of " + std::to_string(size.width) + " x " + std::to_string(size.height));
      Image picture = Make(kind, size.width, size.height);
      const Bytes profile = Profile(Grey(kind) ? "GRAY" : "RGB ");
      SetProfile(picture.get(), profile);
      const Bytes file = OurJp2(picture.get(), 1, 2);
      Image back = fixtures::LibraryReading(FIF_JP2, file);
      ASSERT_TRUE(back);
      EXPECT_TRUE(SamePixels(back.get(), picture.get()));
      std::map<std::string, Bytes> boxes = BoxesOf(file);
      // The colour box starts with method 2 (an embedded ICC profile), then precedence 0 and
      // approximation 0, and the profile's bytes follow unchanged.
      Bytes colour = {2, 0, 0};
      colour.insert(colour.end(), profile.begin(), profile.end());
      EXPECT_EQ(boxes["jp2h/colr"], colour);
      // An alpha channel is named as one: channel 3, opacity, of the whole picture.
      EXPECT_EQ(boxes.count("jp2h/cdef"), Alpha(kind) ? 1u : 0u);
      // Indexing a map adds a missing key, so this has to come after the count above, which would
      // otherwise find an empty entry for kinds without alpha.
      const Bytes& channels = boxes["jp2h/cdef"];
      if (Alpha(kind)) {
        // A 2-byte channel count, then four channels of three 2-byte fields each: 26 bytes.
        ASSERT_EQ(channels.size(), 2u + 4 * 6);
        EXPECT_EQ(Bytes(channels.end() - 6, channels.end()), Bytes({0, 3, 0, 1, 0, 0}));
      }
    }
  }
}

TEST(Jp2Writer, WithNothingToAddTheCodingIsTheLibrarys) {
  for (const Kind& kind : kKinds) {
    for (int ratio : {1, 16, 100}) {
      SCOPED_TRACE(std::string(kind.name) + " at " + std::to_string(ratio) + ":1");
      Image picture = Make(kind, 70, 45);
      // A resolution would give our file a res box, as the resolution test below expects, so it is
      // cleared before the two files are compared.
      FreeImage_SetDotsPerMeterX(picture.get(), 0);
      FreeImage_SetDotsPerMeterY(picture.get(), 0);
      const Bytes ours = OurJp2(picture.get(), ratio, 3);
      // The library's default flag, 0, stands for 16:1, so this ratio also checks the default; the
      // others are passed as they are.
      const Bytes library = fixtures::LibraryFile(FIF_JP2, picture.get(), ratio == 16 ? 0 : ratio);
      ASSERT_FALSE(library.empty());
      if (!Alpha(kind)) {
        EXPECT_EQ(ours, library);
        continue;
      }
      // The library's file names no alpha channel; all else is alike.
      std::map<std::string, Bytes> a = BoxesOf(ours), b = BoxesOf(library);
      // The body of jp2h includes the cdef bytes, so the whole header entry is dropped on both
      // sides. The header's other inner boxes have entries of their own and are still compared.
      for (const char* header : {"jp2h", "jp2h/cdef"}) a.erase(header);
      b.erase("jp2h");
      EXPECT_EQ(a, b);
    }
  }
}

TEST(Jp2Writer, TheBytesAreTheSameOnAnyNumberOfThreads) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    Image picture = Make(kind, 333, 210);
    for (int ratio : {1, 4}) {
      // The single-threaded file is the reference, both for lossless coding (1) and for a reduced
      // size (4).
      const Bytes alone = OurJp2(picture.get(), ratio, 1);
      EXPECT_EQ(OurJp2(picture.get(), ratio, 2), alone);
      EXPECT_EQ(OurJp2(picture.get(), ratio, 7), alone);
    }
  }
}

TEST(Jp2Writer, BoxesCarryTheResolutionXmpAndExif) {
  Image picture = fixtures::RandomImage(40, 30, 24, 9);
  FreeImage_SetDotsPerMeterX(picture.get(), 11811);
  FreeImage_SetDotsPerMeterY(picture.get(), 200000);  // past 16 bits: a power of ten
  const std::string xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"></x:xmpmeta>";
  FITAG* tag = FreeImage_CreateTag();
  FreeImage_SetTagKey(tag, "XMLPacket");
  FreeImage_SetTagType(tag, FIDT_ASCII);
  // The tag counts the closing null, but the box must not hold it: the size check below allows 16
  // identifier bytes plus the text alone.
  FreeImage_SetTagCount(tag, DWORD(xmp.size() + 1));
  FreeImage_SetTagLength(tag, DWORD(xmp.size() + 1));
  FreeImage_SetTagValue(tag, xmp.c_str());
  FreeImage_SetMetadata(FIMD_XMP, picture.get(), "XMLPacket", tag);
  // FreeImage_SetMetadata stores a copy of the tag, so this one still has to be freed here.
  FreeImage_DeleteTag(tag);
  const std::vector<BYTE> exif = fixtures::RawExif(false, {{0x0112, 3, 1, 1}});
  fixtures::SetRawExif(picture.get(), exif);
  std::map<std::string, Bytes> boxes = BoxesOf(OurJp2(picture.get(), 1, 1));
  // Vertical 20000 / 1 x 10^1, horizontal 11811 / 1 x 10^0, a metre.
  EXPECT_EQ(boxes["jp2h/res /resd"], Bytes({0x4E, 0x20, 0, 1, 0x2E, 0x23, 0, 1, 1, 0}));
  Bytes exifBox(reinterpret_cast<const std::uint8_t*>("JpgTiffExif->JP2"),
                reinterpret_cast<const std::uint8_t*>("JpgTiffExif->JP2") + 16);
  exifBox.insert(exifBox.end(), exif.begin() + 6, exif.end());  // without "Exif\0\0"
  EXPECT_EQ(boxes["uuidJpgT"], exifBox);
  const Bytes& xmpBox = boxes[std::string("uuid") + "\xBE\x7A\xCF\xCB"];
  ASSERT_EQ(xmpBox.size(), 16 + xmp.size());
  EXPECT_EQ(std::string(xmpBox.begin() + 16, xmpBox.end()), xmp);
  // The picture's own enumerated colour space, without a profile.
  EXPECT_EQ(boxes["jp2h/colr"], Bytes({1, 0, 0, 0, 0, 0, 16}));
}

TEST(Jp2Writer, KindsJp2CannotHoldAreRefused) {
  struct Refused {
    const char* name;
    FREE_IMAGE_TYPE type;
    unsigned bpp;
    bool colourPalette;
  };
  const Refused refused[] = {{"1-bit", FIT_BITMAP, 1, false},        {"4-bit", FIT_BITMAP, 4, false},
                             {"8-bit palette", FIT_BITMAP, 8, true}, {"16-bit 565", FIT_BITMAP, 16, false},
                             {"float", FIT_FLOAT, 32, false},        {"signed 16", FIT_INT16, 16, false},
                             {"RGB float", FIT_RGBF, 96, false}};
  for (const Refused& kind : refused) {
    SCOPED_TRACE(kind.name);
    Image picture(FreeImage_AllocateT(kind.type, 4, 4, int(kind.bpp)));
    // One coloured entry is enough to make the palette more than a grey ramp, which sets this case
    // apart from the 8-bit grey the writer accepts.
    if (kind.colourPalette) FreeImage_GetPalette(picture.get())[1] = {200, 10, 10, 0};
    std::string reason;
    EXPECT_FALSE(Jp2Takes(picture.get(), reason));
    EXPECT_FALSE(reason.empty());
  }
}

TEST(Jp2Writer, AProfileGoesWithAPictureOfItsColourSpace) {
  struct Case {
    const char* name;
    unsigned bpp;
    Bytes profile;
    bool taken;
  };
  Bytes misstated = Profile("RGB ");
  // The size 560 is 0x230; flipping the lowest bit of its last byte makes the profile claim 561.
  misstated[3] ^= 1;
  Bytes unsigned_ = Profile("RGB ");
  unsigned_[36] = 'x';
  const Case cases[] = {
      {"none", 24, {}, true},
      {"RGB on RGB", 24, Profile("RGB "), true},
      {"grey on grey", 8, Profile("GRAY"), true},
      {"RGB on grey", 8, Profile("RGB "), false},
      {"grey on RGBA", 32, Profile("GRAY"), false},
      {"a size it does not say", 24, misstated, false},
      {"no signature", 24, unsigned_, false},
      {"shorter than a header", 24, Profile("RGB ", 100), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image picture(FreeImage_Allocate(4, 4, int(c.bpp)));
    if (c.bpp == 8) fixtures::SetGreyPalette(picture.get(), false);
    // The "none" case leaves the picture without a profile, and that must count as acceptable.
    if (!c.profile.empty()) SetProfile(picture.get(), c.profile);
    EXPECT_EQ(Jp2TakesProfile(picture.get()), c.taken);
  }
}

using CliJp2 = ProgramFolder;

// Through the program: each kind from a TIFF with its profile, turned by
// 0, comes back with the same pixels and profile, read by the program
// itself and by exiftool, without a warning.
TEST_F(CliJp2, ResultsKeepTheirPixelsAndProfileAsOtherReadersSeeThem) {
  // The shell prints a path when the tool exists and nothing otherwise. Without it the checks
  // through the image library and the program still run, and the test is marked as skipped at its
  // end.
  const bool exiftool = !fixtures::CommandOutput("command -v exiftool 2>&1").empty();
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    Image picture = Make(kind, 45, 38);
    // 164 is the smallest size Profile lays out in full, ending with its one tag's data.
    const Bytes profile = Profile(Grey(kind) ? "GRAY" : "RGB ", 164);
    SetProfile(picture.get(), profile);
    Save(picture.get(), FIF_TIFF, "in.tif");
    const Outcome run = Zem({"-q", "100", "-o", "out.jp2", "in.tif", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    Image back(FreeImage_Load(FIF_JP2, Path("out.jp2").c_str(), 0));
    ASSERT_TRUE(back);
    EXPECT_TRUE(SamePixels(back.get(), picture.get()));
    // The program reads its own profile back.
    ASSERT_EQ(Zem({"-o", "again.tif", "out.jp2", "0"}).status, 0);
    Image again(FreeImage_Load(FIF_TIFF, Path("again.tif").c_str(), 0));
    ASSERT_TRUE(again);
    const FIICCPROFILE* kept = FreeImage_GetICCProfile(again.get());
    EXPECT_EQ(
        Bytes(static_cast<const std::uint8_t*>(kept->data), static_cast<const std::uint8_t*>(kept->data) + kept->size),
        profile);
    if (!exiftool) continue;
    const std::string saved = Path("profile.icc");
    fixtures::CommandOutput("exiftool -b -ICC_Profile '" + Path("out.jp2") + "' > '" + saved + "'");
    EXPECT_EQ(ReadFile(saved), std::string(profile.begin(), profile.end()));
    // Three -s options print bare values without tag names, so a file without warnings or errors
    // gives empty output.
    EXPECT_EQ(fixtures::CommandOutput("exiftool -s -s -s -Warning -Error '" + Path("out.jp2") + "' 2>&1"), "");
  }
  if (!exiftool) GTEST_SKIP() << "exiftool is not installed: its readings were left out";
}

// Failing while the file is written, or before: one line, and nothing left.
TEST_F(CliJp2, AWriteThatFailsSaysSoInOneLineAndLeavesNothing) {
  Image picture = fixtures::RandomImage(200, 150, 24, 5);
  Save(picture.get(), FIF_PNG, "in.png");
  // Lets the other user read the input, so that the folder's permissions are what stops that run.
  chmod(Path("in.png").c_str(), 0644);
  RunLimits small;
  // The picture holds 200 x 150 x 3 = 90000 bytes of random samples, far more than fits in 2000,
  // so the limit is met while the output is being written.
  small.fileSizeLimit = 2000;
  RunLimits stranger;
  stranger.asOtherUser = true;
  for (const RunLimits& limits : {small, stranger}) {
    SCOPED_TRACE(limits.asOtherUser ? "an unwritable folder" : "past the file-size limit");
    if (limits.asOtherUser) chmod(folder_.c_str(), 0555);
    const Outcome run = Zem({"-q", "100", "-o", "out.jp2", "in.png", "30"}, limits);
    // Write permission is restored before the first assertion, because a failing ASSERT leaves the
    // test at once and would leave the folder read-only.
    chmod(folder_.c_str(), 0755);
    ASSERT_NE(run.status, 97) << "could not run as another user";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    EXPECT_EQ(run.err.rfind("zem_rot: out.jp2: ", 0), 0u) << run.err;
    EXPECT_EQ(Listing(), std::vector<std::string>{"in.png"});
  }
}

}  // namespace
