// Metadata true to the turned picture, as other programs read it back:
// exiftool for the camera's EXIF in JPEG, WebP, TIFF and JP2 results, libtiff
// and tifffile for tifffile's shape record.
#include "image/image_tag.h"
#include "support/fixtures.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using fixtures::Image;

namespace {

using CliMetadata = ProgramFolder;

bool Installed(const std::string& program) {
  std::string out;
  return fixtures::RunCommand("command -v " + program + " >/dev/null 2>&1", out);
}

// A little-endian EXIF block, as a camera writes it behind "Exif\0\0": the
// main directory with the camera's make, orientation 6 and 300 x 150 dpi,
// the EXIF directory with an f-number and the stored picture's 60 x 40
// pixels (as shorts).
std::vector<BYTE> CameraBlock() {
  std::vector<BYTE> block = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&](unsigned v) {
    block.push_back(BYTE(v));
    block.push_back(BYTE(v >> 8));
  };
  auto put32 = [&](unsigned v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  auto entry = [&](unsigned tag, unsigned type, unsigned count, unsigned value) {
    put16(tag);
    put16(type);
    put32(count);
    put32(value);
  };
  // Offsets count from the byte order mark. Main directory: 6 entries at 8.
  const unsigned values = 8 + 2 + 6 * 12 + 4;  // then the EXIF directory's 3 entries
  const unsigned exif = values;
  const unsigned data = exif + 2 + 3 * 12 + 4;  // then "Canon\0", 3 rationals
  put16(6);
  entry(271, 2, 6, data);       // Make
  entry(274, 3, 1, 6);          // Orientation
  entry(282, 5, 1, data + 6);   // XResolution 300/1
  entry(283, 5, 1, data + 14);  // YResolution 150/1
  entry(296, 3, 1, 2);          // ResolutionUnit: inches
  entry(34665, 4, 1, exif);     // the EXIF directory
  put32(0);
  put16(3);
  entry(33437, 5, 1, data + 22);  // FNumber 28/10
  entry(40962, 3, 1, 60);         // PixelXDimension
  entry(40963, 3, 1, 40);         // PixelYDimension
  put32(0);
  for (char c : std::string("Canon")) block.push_back(BYTE(c));
  block.push_back(0);
  put32(300);
  put32(1);
  put32(150);
  put32(1);
  put32(28);
  put32(10);
  return block;
}

// exiftool's values (-n) for `tags`, one per line, and its warnings.
std::vector<std::string> ExifValues(const std::string& path, const std::vector<std::string>& tags) {
  std::string command = "exiftool -n -s -s -s -f";
  for (const std::string& tag : tags) command += " -" + tag;
  std::string out;
  fixtures::RunCommand(command + " '" + path + "' 2>&1", out);
  std::vector<std::string> values;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) values.push_back(line);
  return values;
}

TEST_F(CliMetadata, ExifSaysTheResultsResolutionSizeAndCameraInJpegWebpTiffAndJp2) {
  if (!Installed("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  Image photo = fixtures::RandomImage(60, 40, 24, 7);
  FreeImage_SetDotsPerMeterX(photo.get(), unsigned(std::lround(300 / 0.0254)));
  FreeImage_SetDotsPerMeterY(photo.get(), unsigned(std::lround(150 / 0.0254)));
  fixtures::SetRawExif(photo.get(), CameraBlock());
  Save(photo.get(), FIF_JPEG, "camera.jpg");
  const std::vector<std::string> tags = {"IFD0:XResolution",
                                         "IFD0:YResolution",
                                         "IFD0:Orientation",
                                         "ExifIFD:ExifImageWidth",
                                         "ExifIFD:ExifImageHeight",
                                         "IFD0:Make",
                                         "ExifIFD:FNumber",
                                         "Warning",
                                         "ImageWidth",
                                         "ImageHeight"};
  ASSERT_EQ(ExifValues(Path("camera.jpg"), tags)[2], "6");
  for (const char* angle : {"0", "90", "30"}) {
    // Shown upright (orientation 6) the picture lies on its side of the
    // stored one; a quarter turn puts it back.
    const bool onItsSide = std::string(angle) != "90";
    for (const char* ending : {"jpg", "webp", "tif", "jp2"}) {
      const std::string name = std::string("out.") + ending;
      SCOPED_TRACE(name + " turned by " + angle);
      const Outcome run = Zem({"-o", name, "camera.jpg", angle});
      ASSERT_EQ(run.status, 0) << run.err;
      const std::vector<std::string> v = ExifValues(Path(name), tags);
      ASSERT_EQ(v.size(), tags.size());
      // A TIFF's resolution is the library's, whole dots per metre.
      EXPECT_NEAR(std::stod(v[0]), onItsSide ? 150 : 300, 0.05);
      EXPECT_NEAR(std::stod(v[1]), onItsSide ? 300 : 150, 0.05);
      EXPECT_EQ(v[2], "1");
      EXPECT_EQ(v[3], v[8]) << "PixelXDimension is the result's width";
      EXPECT_EQ(v[4], v[9]) << "PixelYDimension is the result's height";
      EXPECT_EQ(v[5], "Canon");
      EXPECT_NEAR(std::stod(v[6]), 2.8, 1e-6);
      EXPECT_EQ(v[7], "-") << "no warning";
    }
  }
}

// --no-auto-orient: the stored pixels are turned and the orientation tag
// kept, with the resolution and size of the stored picture turned.
TEST_F(CliMetadata, NoAutoOrientTurnsThePixelsAsStoredAndKeepsTheTag) {
  if (!Installed("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  Image photo = fixtures::RandomImage(60, 40, 24, 7);
  fixtures::SetRawExif(photo.get(), CameraBlock());
  Save(photo.get(), FIF_JPEG, "camera.jpg");
  const std::vector<std::string> tags = {"IFD0:Orientation", "IFD0:XResolution", "ExifIFD:ExifImageWidth",
                                         "ImageWidth",       "ImageHeight",      "Warning"};
  for (const char* ending : {"jpg", "webp", "tif"}) {
    for (const auto& [angle, width, height] : {std::make_tuple("0", "60", "40"), std::make_tuple("90", "40", "60")}) {
      const std::string name = std::string("out.") + ending;
      SCOPED_TRACE(name + " turned by " + angle);
      const Outcome run = Zem({"--no-auto-orient", "-o", name, "camera.jpg", angle});
      ASSERT_EQ(run.status, 0) << run.err;
      const std::vector<std::string> v = ExifValues(Path(name), tags);
      ASSERT_EQ(v.size(), tags.size());
      EXPECT_EQ(v[0], "6");
      if (std::string(ending) != "tif") { EXPECT_EQ(v[1], std::string(angle) == "0" ? "300" : "150"); }
      EXPECT_EQ(v[2], width);
      EXPECT_EQ(v[3], width);
      EXPECT_EQ(v[4], height);
      EXPECT_EQ(v[5], "-");
    }
  }
}

// A page as tifffile writes it: RGB samples and the shape record (or
// `record` in its place).
void WriteTifffilePage(const std::string& path, unsigned width, unsigned height, std::string record = "") {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_TRUE(tiff);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  if (record.empty()) record = "{\"shape\": [" + std::to_string(height) + ", " + std::to_string(width) + ", 3]}";
  TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, record.c_str());
  std::vector<std::uint8_t> row(width * 3);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < row.size(); ++x) row[x] = std::uint8_t(x * 7 + y * 3);
    TIFFWriteScanline(tiff, row.data(), y, 0);
  }
  TIFFClose(tiff);
}

std::string DescriptionOf(const std::string& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (!tiff) return "unreadable";
  char* text = nullptr;
  const std::string description = TIFFGetField(tiff, TIFFTAG_IMAGEDESCRIPTION, &text) && text ? text : "";
  TIFFClose(tiff);
  return description;
}

TEST_F(CliMetadata, TifffilesShapeRecordIsTheResults) {
  WriteTifffilePage(Path("tf.tif"), 31, 20);
  std::string unused;
  const bool tifffile = fixtures::RunCommand("/usr/bin/python3 -c 'import tifffile' 2>/dev/null", unused);
  for (const char* angle : {"0", "90", "30"}) {
    SCOPED_TRACE(angle);
    ASSERT_EQ(Zem({"--compression=none", "-o", "out.tif", "tf.tif", angle}).status, 0);
    Image result(FreeImage_Load(FIF_TIFF, Path("out.tif").c_str(), 0));
    ASSERT_TRUE(result);
    const std::string shape = "[" + std::to_string(FreeImage_GetHeight(result.get())) + ", " +
                              std::to_string(FreeImage_GetWidth(result.get())) + ", 3]";
    EXPECT_EQ(DescriptionOf(Path("out.tif")), "{\"shape\": " + shape + "}");
    if (!tifffile) continue;
    std::string out;
    EXPECT_TRUE(fixtures::RunCommand(
        "/usr/bin/python3 -c 'import tifffile,sys; print(list(tifffile.imread(sys.argv[1]).shape))' '" +
            Path("out.tif") + "'",
        out));
    EXPECT_EQ(out, shape + "\n");
  }
  // A picture that gains an alpha channel gains its sample in the record;
  // a record that does not describe the picture is dropped, and any other
  // description kept.
  const Outcome gained = Zem({"--compression=none", "-o", "gained.tif", "-b", "#ff000080", "tf.tif", "30"});
  ASSERT_EQ(gained.status, 0) << gained.err;
  EXPECT_NE(DescriptionOf(Path("gained.tif")).find(", 4]}"), std::string::npos) << DescriptionOf(Path("gained.tif"));
  WriteTifffilePage(Path("other.tif"), 31, 20, "{\"shape\": [9, 9, 3]}");
  ASSERT_EQ(Zem({"-o", "out.tif", "other.tif", "30"}).status, 0);
  EXPECT_EQ(DescriptionOf(Path("out.tif")), "");
  WriteTifffilePage(Path("words.tif"), 31, 20, "a harbour at dusk");
  ASSERT_EQ(Zem({"-o", "out.tif", "words.tif", "30"}).status, 0);
  EXPECT_EQ(DescriptionOf(Path("out.tif")), "a harbour at dusk");
}

// An animated GIF whose frames cover the screen turns into one with each
// frame's delay and the loop count, as gifsicle and ImageMagick read them.
TEST_F(CliMetadata, AnAnimationKeepsItsDelaysAndLoopCount) {
  const bool gifsicle = Installed("gifsicle"), identify = Installed("identify");
  const std::vector<std::vector<unsigned>> timings = {{7, 20, 30}, {10, 7, 30, 20, 10}};  // centiseconds
  for (const std::vector<unsigned>& delays : timings) {
    FIMULTIBITMAP* animation = FreeImage_OpenMultiBitmap(FIF_GIF, Path("moving.gif").c_str(), TRUE, FALSE, FALSE, 0);
    ASSERT_TRUE(animation);
    for (std::size_t i = 0; i < delays.size(); ++i) {
      Image frame = fixtures::RandomImage(14, 10, 8, std::uint32_t(i));
      // The delay in milliseconds; the loop as the library's count of
      // showings: 2 loops.
      const DWORD time = delays[i] * 10, loop = 3;
      SetTag(frame.get(), FIMD_ANIMATION, "FrameTime", FIDT_LONG, 1, &time);
      if (i == 0) SetTag(frame.get(), FIMD_ANIMATION, "Loop", FIDT_LONG, 1, &loop);
      FreeImage_AppendPage(animation, frame.get());
    }
    ASSERT_TRUE(FreeImage_CloseMultiBitmap(animation, 0));
    std::string expectedInfo = "loop count 2\n", expectedTimes;
    for (unsigned delay : delays) {
      std::ostringstream seconds;
      seconds.precision(2);
      seconds << std::fixed << delay / 100.0;
      expectedInfo += "delay " + seconds.str() + "s\n";
      expectedTimes += std::to_string(delay) + " ";
    }
    for (const char* angle : {"0", "15", "90"}) {
      SCOPED_TRACE(std::to_string(delays.size()) + " frames turned by " + angle);
      const Outcome run = Zem({"-o", "turned.gif", "moving.gif", angle});
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      if (gifsicle) {
        std::string info;
        fixtures::RunCommand(
            "gifsicle --info '" + Path("turned.gif") + "' | grep -oE 'loop count [0-9]+|delay [0-9.]+s'", info);
        EXPECT_EQ(info, expectedInfo);
      }
      if (identify) {
        std::string times;
        fixtures::RunCommand("identify -format '%T ' '" + Path("turned.gif") + "'", times);
        EXPECT_EQ(times, expectedTimes);
      }
    }
  }
}

}  // namespace
