// JPEG input: pixels exactly as libjpeg's accurate decoding gives them
// (djpeg -dct int), everything else as the image library's reader gives
// it, and EXIF blocks that cannot be read safely dropped with a warning.
#include "files/descriptor_stream.h"
#include "job/exif_block.h"
#include "job/library_messages.h"
#include "job/load_jpeg.h"
#include "support/fixtures.h"
#include "support/program_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include <jpeglib.h>

namespace {

using JpegInput = ProgramFolder;

// How a test JPEG is coded.
struct Coding {
  const char* name;
  int components;    // 1 grey, 3 colour, 4 CMYK
  int lumaH, lumaV;  // the first component's sampling factors
  bool progressive;
};

// A picture of smooth ramps and sharp colour edges, whose chroma the
// upsampling and the inverse DCT both show.
std::vector<JSAMPLE> Pattern(int width, int height, int components) {
  std::vector<JSAMPLE> samples(std::size_t(width) * height * components);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        const bool edge = ((x / 5 + y / 3 + c) % 4) == 0;
        samples[(std::size_t(y) * width + x) * components + c] =
            JSAMPLE(edge ? 250 - 40 * c : (x * 9 + y * 4 + 70 * c) % 256);
      }
    }
  }
  return samples;
}

// `coding` of a `width` x `height` pattern at quality 90, as file bytes.
std::string Encoded(const Coding& coding, int width, int height) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &bytes, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = coding.components;
  info.in_color_space = coding.components == 1 ? JCS_GRAYSCALE : coding.components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  info.comp_info[0].h_samp_factor = coding.lumaH;
  info.comp_info[0].v_samp_factor = coding.lumaV;
  if (coding.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  const std::vector<JSAMPLE> samples = Pattern(width, height, coding.components);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(&samples[std::size_t(info.next_scanline) * width * coding.components]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string file(reinterpret_cast<char*>(bytes), size);
  std::free(bytes);
  return file;
}

void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

Image Load(const std::string& path, FREE_IMAGE_FORMAT fif) { return Image(FreeImage_Load(fif, path.c_str(), 0)); }

// Every sample of `a` and `b`, row by row as shown, without the rows'
// padding; both 8 or both 24-bit.
bool SameSamplesAs(FIBITMAP* a, FIBITMAP* b) {
  if (!a || !b || FreeImage_GetWidth(a) != FreeImage_GetWidth(b) || FreeImage_GetHeight(a) != FreeImage_GetHeight(b) ||
      FreeImage_GetBPP(a) != FreeImage_GetBPP(b)) {
    return false;
  }
  const unsigned bytes = FreeImage_GetLine(a);
  for (unsigned y = 0; y < FreeImage_GetHeight(a); ++y) {
    if (std::memcmp(FreeImage_GetScanLine(a, int(y)), FreeImage_GetScanLine(b, int(y)), bytes) != 0) return false;
  }
  return true;
}

TEST_F(JpegInput, AngleZeroGivesWhatAccurateDecodingGives) {
  const Coding codings[] = {
      {"baseline 4:2:0", 3, 2, 2, false},
      {"4:2:2", 3, 2, 1, false},
      {"4:4:4", 3, 1, 1, false},
      {"grey", 1, 1, 1, false},
      {"progressive 4:2:0", 3, 2, 2, true},
      {"progressive grey", 1, 1, 1, true},
  };
  for (const Coding& coding : codings) {
    SCOPED_TRACE(coding.name);
    // Sides that are no multiple of the blocks, so that the last row and
    // column of blocks are partly outside the picture.
    WriteBytes(Path("in.jpg"), Encoded(coding, 61, 37));
    const Outcome run = Zem({"in.jpg", "0", "-o", "out.tif"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    fixtures::Image expected = fixtures::AccuratelyDecoded(Path("in.jpg"));
    Image got = Load(Path("out.tif"), FIF_TIFF);
    ASSERT_TRUE(expected);
    EXPECT_TRUE(SameSamplesAs(got.get(), expected.get()));
    if (coding.components == 1) { EXPECT_EQ(FreeImage_GetColorType(got.get()), FIC_MINISBLACK); }
  }
}

// LoadJpeg over the file at `path`, as a run loads it.
Image LoadedByTheProgram(const std::string& path, std::string& error, std::string& warning) {
  const int fd = open(path.c_str(), O_RDONLY);
  Image picture;
  {
    DescriptorStream stream(fd, "rb");
    Progress progress{};
    picture = LoadJpeg(stream, progress, error, warning);
  }
  close(fd);
  TakeLibraryMessages();
  return picture;
}

bool SameTags(FIBITMAP* a, FIBITMAP* b, FREE_IMAGE_MDMODEL model) {
  if (FreeImage_GetMetadataCount(model, a) != FreeImage_GetMetadataCount(model, b)) return false;
  FITAG* tag = nullptr;
  FIMETADATA* walk = FreeImage_FindFirstMetadata(model, a, &tag);
  bool same = true;
  for (bool more = walk != nullptr; more && same; more = FreeImage_FindNextMetadata(walk, &tag)) {
    FITAG* other = nullptr;
    same = FreeImage_GetMetadata(model, b, FreeImage_GetTagKey(tag), &other) && other &&
           FreeImage_GetTagLength(tag) == FreeImage_GetTagLength(other) &&
           std::memcmp(FreeImage_GetTagValue(tag), FreeImage_GetTagValue(other), FreeImage_GetTagLength(tag)) == 0;
  }
  if (walk) FreeImage_FindCloseMetadata(walk);
  return same;
}

TEST_F(JpegInput, KeepsWhatTheLibrarysReaderGivesBesideThePixels) {
  fixtures::Image picture = fixtures::RandomImage(40, 24, 24, 5);
  BYTE profile[700];
  for (std::size_t i = 0; i < sizeof profile; ++i) profile[i] = BYTE(i * 7 + 3);
  FreeImage_CreateICCProfile(picture.get(), profile, sizeof profile);
  FreeImage_SetDotsPerMeterX(picture.get(), 11811);
  FreeImage_SetDotsPerMeterY(picture.get(), 5906);
  fixtures::SetRawOrientation(picture.get(), 6, true);
  const char xmp[] = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF/></x:xmpmeta>";
  FITAG* tag = FreeImage_CreateTag();
  FreeImage_SetTagKey(tag, "XMLPacket");
  FreeImage_SetTagType(tag, FIDT_ASCII);
  FreeImage_SetTagCount(tag, sizeof xmp);
  FreeImage_SetTagLength(tag, sizeof xmp);
  FreeImage_SetTagValue(tag, xmp);
  FreeImage_SetMetadata(FIMD_XMP, picture.get(), "XMLPacket", tag);
  FreeImage_DeleteTag(tag);
  fixtures::SetComment(picture.get(), "turned by hand");
  Save(picture.get(), FIF_JPEG, "rich.jpg");

  std::string error, warning;
  Image ours = LoadedByTheProgram(Path("rich.jpg"), error, warning);
  Image library = Load(Path("rich.jpg"), FIF_JPEG);
  ASSERT_TRUE(ours) << error;
  EXPECT_EQ(warning, "");
  EXPECT_EQ(FreeImage_GetDotsPerMeterX(ours.get()), FreeImage_GetDotsPerMeterX(library.get()));
  EXPECT_EQ(FreeImage_GetDotsPerMeterY(ours.get()), FreeImage_GetDotsPerMeterY(library.get()));
  const FIICCPROFILE* kept = FreeImage_GetICCProfile(ours.get());
  ASSERT_EQ(kept->size, long(sizeof profile));
  EXPECT_EQ(std::memcmp(kept->data, profile, sizeof profile), 0);
  for (int model = FIMD_COMMENTS; model <= FIMD_EXIF_RAW; ++model) {
    SCOPED_TRACE(model);
    EXPECT_TRUE(SameTags(ours.get(), library.get(), FREE_IMAGE_MDMODEL(model)));
    EXPECT_TRUE(SameTags(library.get(), ours.get(), FREE_IMAGE_MDMODEL(model)));
  }
  EXPECT_GT(FreeImage_GetMetadataCount(FIMD_XMP, ours.get()), 0u);
  EXPECT_GT(FreeImage_GetMetadataCount(FIMD_EXIF_MAIN, ours.get()), 0u);
}

TEST_F(JpegInput, CmykIsLeftToTheLibrarysReader) {
  WriteBytes(Path("ink.jpg"), Encoded({"CMYK", 4, 1, 1, false}, 20, 12));
  std::string error, warning;
  Image ours = LoadedByTheProgram(Path("ink.jpg"), error, warning);
  Image library = Load(Path("ink.jpg"), FIF_JPEG);
  ASSERT_TRUE(ours) << error;
  EXPECT_EQ(FreeImage_GetBPP(ours.get()), FreeImage_GetBPP(library.get()));
  EXPECT_EQ(fixtures::AllBytes(ours.get()), fixtures::AllBytes(library.get()));
}

TEST_F(JpegInput, ADamagedFileFailsWithTheDecodersWords) {
  std::string file = Encoded({"4:2:0", 3, 2, 2, false}, 30, 20);
  const std::size_t frame = file.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  file[frame + 5] = file[frame + 6] = 0;  // a height of 0
  WriteBytes(Path("flat.jpg"), file);
  const Outcome run = Zem({"flat.jpg", "30"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "zem_rot: flat.jpg: could not be decoded as JPEG; the file may be truncated or damaged (Empty "
            "JPEG image (DNL not supported))\n");
  EXPECT_FALSE(HasOutput());
}

// EXIF blocks that the library's reader cannot read without running past
// them, in either byte order.
struct Malformed {
  const char* name;
  std::vector<BYTE> block;
};

const Malformed kMalformed[] = {
    {"directory of 65535 entries, little-endian",
     {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0}},
    {"directory of 65535 entries, big-endian",
     {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0xFF, 0xFF, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0}},
    {"header cut to 4 bytes, little-endian", {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0}},
    {"header cut to 4 bytes, big-endian", {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42}},
};

TEST_F(JpegInput, AMalformedExifBlockIsDroppedAndThePhotoTurned) {
  for (const Malformed& malformed : kMalformed) {
    SCOPED_TRACE(malformed.name);
    fixtures::Image picture = fixtures::RandomImage(32, 16, 24, 9);
    fixtures::SetRawExif(picture.get(), malformed.block);
    Save(picture.get(), FIF_JPEG, "photo.jpg");
    // Decoded for the TIFF; the JPEG's blocks moved whole.
    for (const char* output : {"out.tif", "out.jpg"}) {
      const Outcome run = Zem({"photo.jpg", "90", "-o", output});
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err.rfind("zem_rot: photo.jpg: warning: its EXIF block is malformed (", 0), 0u) << run.err;
      Image turned = Load(Path(output), output[4] == 't' ? FIF_TIFF : FIF_JPEG);
      ASSERT_TRUE(turned);
      EXPECT_EQ(FreeImage_GetWidth(turned.get()), 16u);
      EXPECT_EQ(FreeImage_GetHeight(turned.get()), 32u);
      EXPECT_EQ(FreeImage_GetMetadataCount(FIMD_EXIF_RAW, turned.get()), 0u);
    }
  }
}

// A sound block: the first directory (orientation, and a link to the Exif
// directory), the Exif directory (one rational, stored after it), the
// next directory with a thumbnail, the thumbnail's bytes last.
std::vector<BYTE> SoundBlock() {
  return {'I',  'I',  42,   0,   8, 0, 0, 0, 2,   0,        // 8: first directory, 2 entries
          0x12, 0x01, 3,    0,   1, 0, 0, 0, 6,   0, 0, 0,  // orientation 6
          0x69, 0x87, 4,    0,   1, 0, 0, 0, 38,  0, 0, 0,  // Exif directory at 38
          56,   0,    0,    0,                              // next directory at 56
          1,    0,                                          // 38: Exif directory, 1 entry
          0x9A, 0x82, 5,    0,   1, 0, 0, 0, 86,  0, 0, 0,  // exposure time at 86
          0,    0,    0,    0,   2, 0,                      // 56: next directory, 2 entries
          0x01, 0x02, 4,    0,   1, 0, 0, 0, 94,  0, 0, 0,  // thumbnail at 94
          0x02, 0x02, 4,    0,   1, 0, 0, 0, 4,   0, 0, 0,  // of 4 bytes
          0,    0,    0,    0,   1, 0, 0, 0, 125, 0, 0, 0,  // 86: 1/125
          0xFF, 0xD8, 0xFF, 0xD9};                          // 94: the thumbnail
}

TEST(ExifBlock, EveryCutOfASoundBlockIsUnsound) {
  const std::vector<BYTE> block = SoundBlock();
  std::string why;
  ASSERT_TRUE(ExifBlockIsSound(block.data(), block.size(), why)) << why;
  for (std::size_t size = 0; size < block.size(); ++size) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(ExifBlockIsSound(block.data(), size, why));
    EXPECT_FALSE(why.empty());
  }
}

TEST(ExifBlock, LoopsAndDirectoriesPastTheEndAreUnsound) {
  struct Fault {
    std::size_t at;
    std::vector<BYTE> bytes;
    const char* why;
  };
  const Fault faults[] = {
      {30, {8, 0, 0, 0}, "its directories link in a loop"},  // the Exif directory is the first
      {34, {8, 0, 0, 0}, "its directories link in a loop"},  // the next directory is the first
      {30, {200, 0, 0, 0}, "a directory starts past the block's end"},
      {48, {91, 0, 0, 0}, "an entry's value lies past the block's end"},
      {78, {5, 0, 0, 0}, "its thumbnail lies past the block's end"},
  };
  for (const Fault& fault : faults) {
    std::vector<BYTE> block = SoundBlock();
    std::copy(fault.bytes.begin(), fault.bytes.end(), block.begin() + long(fault.at));
    std::string why;
    EXPECT_FALSE(ExifBlockIsSound(block.data(), block.size(), why)) << fault.why;
    EXPECT_EQ(why, fault.why);
  }
}

}  // namespace
