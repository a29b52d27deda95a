// The pieces behind what other programs see of a result: the raw EXIF
// block's orientation, a JPEG's quality, the profiles the library's
// readers leave out, the save flags, when a turn lays a picture on its
// side, and the checks of what a format can store.
#include "files/descriptor_stream.h"
#include "job/embedded_profile.h"
#include "job/exif_block.h"
#include "job/jpeg_quality.h"
#include "job/output_format.h"
#include "job/turn_page.h"
#include "support/fixtures.h"
#include "support/program_folder.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// The test's own pictures, apart from the program's Image.
using Picture = fixtures::Image;
using Bytes = std::vector<unsigned char>;

namespace {

// The value of the short entry `tag` of such a block.
unsigned ShortEntry(const Bytes& block, bool littleEnd, unsigned tag) {
  // Offsets inside the block count from the TIFF header, which begins behind the six bytes of
  // "Exif\0\0"; a bare block would be misread here.
  const unsigned char* tiff = block.data() + 6;
  auto get16 = [&](std::size_t at) { return littleEnd ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1]; };
  // The directory is taken to follow the 8-byte header directly: its count at 8, then entries of
  // 12 bytes from 10 on, with the value 8 bytes into each. A short fills the first two bytes of
  // that field in either byte order.
  for (unsigned i = 0; i < unsigned(get16(8)); ++i) {
    if (unsigned(get16(10 + 12 * i)) == tag) return unsigned(get16(10 + 12 * i + 8));
  }
  // A missing entry reads as 0, the same as a stored 0.
  return 0;
}

TEST(ExifBlock, OrientationSetToOneInEitherByteOrderAndNothingElseChanged) {
  for (bool littleEnd : {true, false}) {
    SCOPED_TRACE(littleEnd);
    Bytes block = fixtures::RawExif(littleEnd, {{0x010F, 2, 4, 0x41424300}, {0x0112, 3, 1, 6}, {0x011A, 5, 1, 200}});
    Bytes before = block;
    ASSERT_TRUE(MendExifBlock(block.data(), block.size()));
    EXPECT_EQ(ShortEntry(block, littleEnd, 0x0112), 1u);
    int changed = 0;
    for (std::size_t i = 0; i < block.size(); ++i) changed += block[i] != before[i];
    // Orientation 6 becomes 1 in the low byte of the short, and the high byte is 0 before and
    // after, so exactly one byte may differ.
    EXPECT_EQ(changed, 1);
  }
}

// The long value (or offset) of entry `tag` of such a block.
unsigned LongEntry(const Bytes& block, bool littleEnd, unsigned tag) {
  const unsigned char* tiff = block.data() + 6;
  auto get16 = [&](std::size_t at) { return littleEnd ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1]; };
  for (unsigned i = 0; i < unsigned(get16(8)); ++i) {
    const std::size_t entry = 10 + 12 * i;
    if (unsigned(get16(entry)) != tag) continue;
    // The 32-bit value is put together from two 16-bit halves, the low half first in little-endian
    // blocks. The casts to unsigned keep the shift by 16 out of the sign bit.
    return littleEnd ? unsigned(get16(entry + 8)) | unsigned(get16(entry + 10)) << 16
                     : unsigned(get16(entry + 8)) << 16 | unsigned(get16(entry + 10));
  }
  return 0;
}

// A result on its side of the stored picture has its resolutions
// exchanged; --no-auto-orient keeps the orientation as stored.
TEST(ExifBlock, ResolutionsTradePlacesAndTheOrientationCanBeKept) {
  for (bool littleEnd : {true, false}) {
    SCOPED_TRACE(littleEnd);
    // Type 5 is a fraction, whose field holds an offset in a real file. The test does not follow
    // it: 300 and 400 merely have to differ, so that an exchange of the two fields shows.
    const Bytes stored = fixtures::RawExif(littleEnd, {{0x0112, 3, 1, 6}, {282, 5, 1, 300}, {283, 5, 1, 400}});
    Bytes block = stored;
    TurnedFacts facts;
    facts.sidesExchanged = true;
    ASSERT_TRUE(MendExifBlock(block.data(), block.size(), facts));
    EXPECT_EQ(LongEntry(block, littleEnd, 282), 400u) << "XResolution takes YResolution's value";
    EXPECT_EQ(LongEntry(block, littleEnd, 283), 300u);
    EXPECT_EQ(ShortEntry(block, littleEnd, 0x0112), 1u);
    block = stored;
    // The same facts are used again, so the exchange has to be switched off; otherwise the
    // resolutions would differ from the stored block.
    facts.sidesExchanged = false;
    facts.keepOrientation = true;
    ASSERT_TRUE(MendExifBlock(block.data(), block.size(), facts));
    EXPECT_EQ(block, stored);
  }
}

// A JPEG's block is stored behind "Exif\0\0", a WebP's bare; either way
// round, the block is the same after the prefix.
TEST(ExifBlock, FramedAsEachFormatStoresIt) {
  const Bytes prefixed = fixtures::RawExif(true, {{0x0112, 3, 1, 1}});
  const Bytes bare(prefixed.begin() + 6, prefixed.end());
  const std::pair<FREE_IMAGE_FORMAT, Bytes> cases[] = {{FIF_WEBP, bare}, {FIF_JPEG, prefixed}, {FIF_PNG, bare}};
  for (const auto& [fif, expected] : cases) {
    // Each format is given both framings, so adding the prefix, removing it and leaving a right
    // one alone are all tried. PNG is the exception: its block must stay as given, whichever
    // framing that is.
    for (const Bytes& given : {prefixed, bare}) {
      Picture picture = fixtures::RandomImage(4, 4, 24, 1);
      fixtures::SetRawExif(picture.get(), given);
      FrameRawExifFor(fif, picture.get());
      FITAG* tag = nullptr;
      ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_RAW, picture.get(), "ExifRaw", &tag));
      const auto* value = static_cast<const unsigned char*>(FreeImage_GetTagValue(tag));
      const Bytes framed(value, value + FreeImage_GetTagLength(tag));
      EXPECT_EQ(framed, fif == FIF_PNG ? given : expected) << fif << " from " << given.size() << " bytes";
    }
  }
}

TEST(ExifBlock, BlocksThatCannotBeReadAreRefused) {
  const Bytes sound = fixtures::RawExif(true, {{0x0112, 3, 1, 8}});
  struct Case {
    const char* what;
    Bytes block;
    bool readable;
  };
  // Each copy gets one changed byte. The block is little-endian, so the byte at the start of a
  // field is its low one: the directory's offset becomes 0xF0 = 240, far behind this one-entry
  // block, and the entry starts at 6 + 10 = 16, with its type at 18 and its count at 20.
  Bytes badOrder = sound, badMagic = sound, farDirectory = sound, longCount = sound, wrongType = sound;
  badOrder[6] = 'X';
  badMagic[8] = 41;
  farDirectory[10] = 0xF0;
  longCount[6 + 10 + 4] = 2;  // the orientation's count
  wrongType[6 + 10 + 2] = 4;  // a long
  const Case cases[] = {
      {"sound", sound, true},
      {"no orientation", fixtures::RawExif(true, {{0x010F, 2, 4, 0}}), true},
      {"without the Exif prefix", Bytes(sound.begin() + 6, sound.end()), true},
      {"cut in the directory", Bytes(sound.begin(), sound.begin() + 20), false},
      {"cut in the header", Bytes(sound.begin(), sound.begin() + 9), false},
      {"empty", Bytes(), false},
      {"no byte order", badOrder, false},
      {"not 42", badMagic, false},
      {"directory past the end", farDirectory, false},
      {"two orientations", longCount, false},
      {"orientation not a short", wrongType, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Mending writes into the block, so it works on a copy of the constant case.
    Bytes block = c.block;
    EXPECT_EQ(MendExifBlock(block.data(), block.size()), c.readable);
  }
}

TEST(ExifBlock, APictureKeepsASoundBlockUprightAndLosesAnUnreadableOne) {
  Picture picture = fixtures::RandomImage(4, 4, 24, 1);
  fixtures::SetRawExif(picture.get(), fixtures::RawExif(false, {{0x0112, 3, 1, 6}}));
  MendRawExif(picture.get());
  FITAG* tag = nullptr;
  ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_RAW, picture.get(), "ExifRaw", &tag));
  const auto* value = static_cast<const unsigned char*>(FreeImage_GetTagValue(tag));
  EXPECT_EQ(ShortEntry(Bytes(value, value + FreeImage_GetTagLength(tag)), false, 0x0112), 1u);

  // The block ends three bytes into its TIFF header, so it cannot be mended, and the whole tag
  // must go rather than stay with an unknown orientation.
  fixtures::SetRawExif(picture.get(), Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42});
  MendRawExif(picture.get());
  EXPECT_FALSE(FreeImage_GetMetadata(FIMD_EXIF_RAW, picture.get(), "ExifRaw", &tag));
}

using Pieces = ProgramFolder;

// The quality of a JPEG written by the library (the IJG codec) at `quality`.
int QualityOfFileWrittenAt(const std::string& path, int quality) {
  Picture picture = fixtures::RandomImage(24, 16, 24, 5);
  // For JPEG the library takes the quality from the save flags, so the number is passed there
  // directly.
  FreeImage_Save(FIF_JPEG, picture.get(), path.c_str(), quality);
  const int fd = open(path.c_str(), O_RDONLY);
  DescriptorStream stream(fd, "rb");
  const int found = JpegQuality(stream);
  close(fd);
  return found;
}

TEST_F(Pieces, AJpegsQualityIsReadFromItsTables) {
  // The qualities lie on both sides of 50, where the IJG codec changes how it scales its tables:
  // 25 gives 5000 / 25 = 200 percent, 75 gives 200 - 2 * 75 = 50 percent.
  for (int quality : {5, 25, 50, 75, 85, 90, 92, 96}) {
    SCOPED_TRACE(quality);
    EXPECT_EQ(QualityOfFileWrittenAt(Path("q.jpg"), quality), quality);
  }
  WriteText("not.jpg", "\xFF\xD8\xFF\xDB\x00\x43");  // a table cut short
  const int fd = open(Path("not.jpg").c_str(), O_RDONLY);
  DescriptorStream stream(fd, "rb");
  EXPECT_EQ(JpegQuality(stream), 0);
  close(fd);
}

TEST(JpegQuality, TablesWithoutLuminanceGiveNone) {
  // The first member is the table's number: 1 here for chrominance, 0 below for luminance. Steps
  // of 1 throughout are the finest a table can hold, hence quality 100.
  QuantTable chrominance{1, {}};
  for (auto& step : chrominance.steps) step = 10;
  EXPECT_EQ(QualityOfTables({chrominance}), 0);
  QuantTable flat{0, {}};
  for (auto& step : flat.steps) step = 1;
  EXPECT_EQ(QualityOfTables({flat}), 100);
}

TEST(SaveFlags, QualityGoesToEachLossyWriterItsOwnWay) {
  EXPECT_EQ(SaveFlagsFor(FIF_JPEG, 96), 96);
  EXPECT_EQ(SaveFlagsFor(FIF_WEBP, 50), 50);
  // JPEG 2000 takes a compression rate instead of a quality, so the scale runs the other way. The
  // expected values double for every ten points lost, as 60 gives 2^4 = 16, and stop at 512, the
  // library's highest rate.
  EXPECT_EQ(SaveFlagsFor(FIF_JP2, 100), 1);
  EXPECT_EQ(SaveFlagsFor(FIF_J2K, 90), 2);
  EXPECT_EQ(SaveFlagsFor(FIF_JP2, 60), 16);
  EXPECT_EQ(SaveFlagsFor(FIF_JP2, 1), 512);
  EXPECT_EQ(SaveFlagsFor(FIF_PNG, 50), 0);
  // The first argument wins unless it is 0, then the second is used, and 90 when both are 0.
  // JpegQuality gives 0 when it finds no quality, so its result fits the second place.
  EXPECT_EQ(ChosenQuality(0, 0), 90);
  EXPECT_EQ(ChosenQuality(0, 96), 96);
  EXPECT_EQ(ChosenQuality(40, 96), 40);
}

// A profile that the PNG codec accepts: a display RGB profile, header and
// an empty tag table.
Bytes ValidProfile() {
  // 132 bytes are the 128-byte header and a tag count of 0. The first four bytes repeat that size,
  // highest byte first, so a change of length must change profile[3] too.
  Bytes profile(132, 0);
  profile[3] = 132;
  std::memcpy(&profile[8], "\x02\x10\x00\x00mntrRGB XYZ ", 16);
  std::memcpy(&profile[36], "acsp", 4);
  const unsigned char d50[12] = {0, 0, 0xF6, 0xD6, 0, 1, 0, 0, 0, 0, 0xD3, 0x2D};
  std::memcpy(&profile[68], d50, 12);
  return profile;
}

std::string BigEnd(std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// The length counts the data alone, while the checksum covers the type and the data.
std::string Chunk(const std::string& type, const std::string& data) {
  std::string body = type + data;
  const std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
  return BigEnd(std::uint32_t(data.size())) + body + BigEnd(crc);
}

std::string Deflated(const Bytes& bytes) {
  // compress needs room for the worst case and then sets size to what it used, so the string is
  // cut to that afterwards.
  uLongf size = compressBound(uLong(bytes.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(&out[0]), &size, bytes.data(), uLong(bytes.size()));
  out.resize(size);
  return out;
}

class Profiles : public ProgramFolder {
 protected:
  Bytes ProfileOf(const std::string& content, FREE_IMAGE_FORMAT fif) {
    WriteText("file", content);
    const int fd = open(Path("file").c_str(), O_RDONLY);
    DescriptorStream stream(fd, "rb");
    Bytes profile = EmbeddedProfile(stream, fif);
    close(fd);
    return profile;
  }
};

const std::string kPngStart =
    std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", BigEnd(4) + BigEnd(4) + std::string("\x08\x02\x00\x00\x00", 5));

TEST_F(Profiles, APngsIccpChunkIsReadAndADamagedOneIgnored) {
  const Bytes profile = ValidProfile();
  // The chunk holds a name, its closing zero, a zero for the compression method and the deflated
  // profile. The explicit length 6 keeps both zeros in the string.
  const std::string iccp = std::string("sRGB\0\0", 6) + Deflated(profile);
  EXPECT_EQ(ProfileOf(kPngStart + Chunk("iCCP", iccp) + Chunk("IEND", ""), FIF_PNG), profile);
  EXPECT_EQ(ProfileOf(kPngStart + Chunk("tEXt", "a\0b") + Chunk("iCCP", iccp), FIF_PNG), profile);
  // Each file spoils one thing. substr(4) leaves an empty name; the "z"s replace the stream's
  // checksum and its last two bytes before it; the cut leaves 12 bytes of the chunk's data; and
  // 200 equal bytes inflate well but have no profile header.
  const struct {
    const char* what;
    std::string file;
  } damaged[] = {
      {"after the pixels", kPngStart + Chunk("IDAT", "x") + Chunk("iCCP", iccp)},
      {"no name", kPngStart + Chunk("iCCP", iccp.substr(4))},
      {"damaged stream", kPngStart + Chunk("iCCP", iccp.substr(0, iccp.size() - 6) + "zzzzzz")},
      {"cut short", (kPngStart + Chunk("iCCP", iccp)).substr(0, kPngStart.size() + 20)},
      {"length past the end", kPngStart + BigEnd(0x7FFFFFF0u) + "iCCP" + iccp},
      {"not a profile", kPngStart + Chunk("iCCP", std::string("x\0\0", 3) + Deflated(Bytes(200, 7)))},
      {"not a PNG", "GIF89a" + Chunk("iCCP", iccp)},
  };
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(ProfileOf(c.file, FIF_PNG).empty());
  }
}

// Unlike a PNG chunk's, a box's length includes its own 8 bytes of length and type, and no
// checksum follows.
std::string Box(const std::string& type, const std::string& body) {
  return BigEnd(std::uint32_t(8 + body.size())) + type + body;
}

TEST_F(Profiles, AJpeg2000ColourBoxIsRead) {
  const Bytes profile = ValidProfile();
  const std::string icc(profile.begin(), profile.end());
  const std::string start = Box("jP  ", "\r\n\x87\n") + Box("ftyp", "jp2 " + BigEnd(0) + "jp2 ");
  const std::string ihdr = Box("ihdr", std::string(14, '\0'));
  EXPECT_EQ(ProfileOf(start + Box("jp2h", ihdr + Box("colr", std::string("\x02\x00\x00", 3) + icc)), FIF_JP2), profile);
  EXPECT_TRUE(ProfileOf(start + Box("jp2h", ihdr + Box("colr", std::string("\x01\x00\x00", 3) + BigEnd(16))), FIF_JP2)
                  .empty());  // an enumerated colour space, sRGB
  // The box claims 400 bytes, but just 30 are there: its own 8 and the 22 of ihdr.
  EXPECT_TRUE(ProfileOf(start + BigEnd(400) + "jp2h" + ihdr, FIF_JP2).empty());
  // The same bytes that gave the profile above give none when read as a PNG: the format passed in
  // decides how the file is read.
  EXPECT_TRUE(
      ProfileOf(start + Box("jp2h", ihdr + Box("colr", std::string("\x02\x00\x00", 3) + icc)), FIF_PNG).empty());
}

}  // namespace
