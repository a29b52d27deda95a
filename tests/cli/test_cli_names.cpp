// Every name means what it says: the kind each ending writes, options a
// format has no use for, full floats, one rule for frames of no pixels,
// and the angle line only for a turn that goes ahead.
#include "support/fixtures.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

using fixtures::Image;

namespace {

const char kLine[] = "Using ZEM_RotateClassic, angle = ";

// A GIF of a 2-colour screen of `screen` pixels a side and one frame per
// entry of `frames` (left, top, width, height), each of alternating pixels.
std::string Gif(unsigned screen, const std::vector<std::vector<unsigned>>& frames) {
  auto word = [](unsigned value) { return std::string{char(value & 0xFF), char(value >> 8 & 0xFF)}; };
  std::string file = "GIF89a" + word(screen) + word(screen) + std::string{char(0x80), 0, 0} +
                     std::string{0, 0, 0, char(255), char(255), char(255)};
  for (const std::vector<unsigned>& frame : frames) {
    file += "," + word(frame[0]) + word(frame[1]) + word(frame[2]) + word(frame[3]) + std::string(1, '\0');
    // 3-bit codes: a clear code before every two pixels keeps them 3 bits wide.
    std::vector<unsigned> codes{4};
    for (unsigned i = 0; i < frame[2] * frame[3]; ++i) {
      codes.push_back(i % 2);
      if (codes.size() % 2 == 0) codes.push_back(4);
    }
    codes.push_back(5);
    std::string data;
    std::uint32_t bits = 0;
    int count = 0;
    for (unsigned code : codes) {
      bits |= code << count;
      for (count += 3; count >= 8; count -= 8, bits >>= 8) data += char(bits & 0xFF);
    }
    if (count > 0) data += char(bits & 0xFF);
    file += '\2';
    for (std::size_t at = 0; at < data.size(); at += 255) {
      const std::string piece = data.substr(at, 255);
      file += char(piece.size()) + piece;
    }
    file += '\0';
  }
  return file + ";";
}

std::string Magic(const std::string& path) { return ReadFile(path).substr(0, 2); }

// The picture fixtures the table's cases read.
class CliNames : public ProgramFolder {
 protected:
  void MakeInputs() {
    Save(fixtures::RandomImage(24, 16, 24, 1).get(), FIF_PNG, "colour.png");
    Save(fixtures::RandomImage(24, 16, 8, 2).get(), FIF_PNG, "grey.png");
    Image twoTone = fixtures::RandomImage(24, 16, 1, 3);
    fixtures::SetGreyPalette(twoTone.get(), true);  // white first: PBM's bits are the other way round
    Save(twoTone.get(), FIF_PNG, "twotone.png");
    Image clear = fixtures::RandomImage(24, 16, 32, 4);
    Save(clear.get(), FIF_PNG, "clear.png");
    Save(Image(FreeImage_AllocateT(FIT_FLOAT, 24, 16)).get(), FIF_TIFF, "float.tif");
    WriteText("zero.gif", Gif(4, {{0, 0, 4, 4}, {0, 0, 0, 0}, {0, 0, 4, 4}}));
    WriteText("large.gif", Gif(20, {{0, 0, 20, 20}, {0, 0, 300, 300}}));
    WriteText("edge.gif", Gif(20, {{0, 0, 20, 20}, {15, 12, 6, 4}}));
  }
};

struct NameCase {
  std::vector<std::string> args;
  int status;
  std::string said;         // what standard error holds (on refusal, "" for any one line)
  std::string output = "";  // the file written
  std::string magic = "";   // its first two bytes
};

TEST_F(CliNames, EachNameWritesTheKindItSaysOrRefusesBeforeTurning) {
  MakeInputs();
  const std::string pgmForColour =
      "zem_rot: colour.png: PGM cannot store colour pictures (it holds grey ones alone); "
      "end the output's name in .ppm, .png or .tif instead\n";
  const std::string zero = "is a GIF whose frame 2 is 0 x 0 pixels, which shows nothing; the file is damaged\n";
  const NameCase cases[] = {
      {{"-o", "x.pbm", "twotone.png", "30"}, 0, "", "x.pbm", "P4"},
      {{"-o", "x.pgm", "twotone.png", "30"}, 0, "", "x.pgm", "P5"},
      {{"-o", "x.ppm", "twotone.png", "30"}, 0, "", "x.ppm", "P6"},
      {{"-o", "x.pgm", "grey.png", "30"}, 0, "", "x.pgm", "P5"},
      {{"-o", "x.ppm", "grey.png", "30"}, 0, "", "x.ppm", "P6"},
      {{"-o", "x.ppm", "colour.png", "30"}, 0, "", "x.ppm", "P6"},
      {{"-o", "x.pbm", "grey.png", "30"},
       1,
       "zem_rot: grey.png: PBM cannot store grey pictures (it holds black-and-white ones alone); end the output's "
       "name in .pgm, .png or .tif instead\n"},
      {{"-o", "x.pgm", "colour.png", "30"}, 1, pgmForColour},
      {{"-o", "x.pgmraw", "colour.png", "30"}, 1, ""},
      {{"-q", "50", "-o", "x.png", "colour.png", "30"},
       0,
       "zem_rot: x.png: warning: -q is left unused: PNG has no quality to set (it is written as it would be without "
       "it)\n",
       "x.png",
       "\x89P"},
      {{"--quality=50", "colour.png", "30"},
       0,
       "zem_rot: rotated.tif: warning: -q is left unused: TIFF has no quality to set (it is written as it would be "
       "without it)\n",
       "rotated.tif",
       "II"},
      {{"-q", "50", "-o", "x.jpg", "colour.png", "30"}, 0, "", "x.jpg", "\xFF\xD8"},
      // Refused before turning: no angle line.
      {{"-o", "l.jpg", "clear.png", "20"}, 1, ""},
      {{"-o", "f.png", "float.tif", "30"}, 1, ""},
      // A frame of no pixels, whatever the output; a frame outside the screen.
      {{"zero.gif", "30"}, 1, "zem_rot: zero.gif: " + zero},
      {{"-o", "z.gif", "zero.gif", "30"}, 1, "zem_rot: zero.gif: " + zero},
      {{"-o", "z.png", "zero.gif", "0"}, 1, "zem_rot: zero.gif: " + zero},
      {{"-o", "l.gif", "large.gif", "30"},
       1,
       "zem_rot: large.gif: is a GIF whose frame 2 (300 x 300 pixels at 0, 0) reaches outside its 20 x 20 screen; "
       "the file is damaged or made to attack image readers\n"},
      {{"-o", "e.gif", "edge.gif", "15"},
       1,
       "zem_rot: edge.gif: is a GIF whose frame 2 (6 x 4 pixels at 15, 12) reaches outside its 20 x 20 screen; "
       "the file is damaged or made to attack image readers\n"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Outcome run = Zem(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
      EXPECT_EQ(run.out, std::string(kLine) + c.args.back() + ".00\n");
      EXPECT_EQ(run.err, c.said);
      EXPECT_EQ(Magic(Path(c.output)), c.magic);
      std::remove(Path(c.output).c_str());
    } else {
      EXPECT_EQ(run.out, "") << "no angle line for a run refused before turning";
      EXPECT_EQ(CountLines(run.err), 1) << run.err;
      if (!c.said.empty()) { EXPECT_EQ(run.err, c.said); }
    }
  }
  EXPECT_EQ(Listing().size(), 8u) << "nothing written but the inputs";
}

// What each Netpbm ending writes shows the turned picture's pixels: the
// same shades as the TIFF result, PBM's bits the right way round.
TEST_F(CliNames, NetpbmResultsShowTheTurnedPixels) {
  MakeInputs();
  for (const char* input : {"twotone.png", "grey.png"}) {
    ASSERT_EQ(Zem({"-o", "ref.tif", input, "30"}).status, 0);
    Image reference(FreeImage_Load(FIF_TIFF, Path("ref.tif").c_str(), 0));
    Image grey(FreeImage_ConvertToGreyscale(reference.get()));
    for (const char* output : {"x.pbm", "x.pgm", "x.ppm"}) {
      if (std::string(input) == "grey.png" && std::string(output) == "x.pbm") continue;
      SCOPED_TRACE(std::string(input) + " as " + output);
      ASSERT_EQ(Zem({"-o", output, input, "30"}).status, 0);
      Image back(FreeImage_Load(FreeImage_GetFIFFromFilename(output), Path(output).c_str(), 0));
      ASSERT_TRUE(back);
      Image backGrey(FreeImage_ConvertToGreyscale(back.get()));
      EXPECT_TRUE(fixtures::SameSamples(grey.get(), backGrey.get()));
    }
  }
}

// Floats go to EXR whole: not one sample changes at 0 degrees.
TEST_F(CliNames, ExrKeepsFullFloats) {
  Image picture(FreeImage_AllocateT(FIT_RGBAF, 9, 7));
  for (unsigned y = 0; y < 7; ++y) {
    auto* row = reinterpret_cast<FIRGBAF*>(FreeImage_GetScanLine(picture.get(), int(y)));
    for (unsigned x = 0; x < 9; ++x) row[x] = {0.1234567f * float(x), 1.0f / float(y + 3), 3.3333f, 0.7071068f};
  }
  Save(picture.get(), FIF_TIFF, "float.tif");
  for (const char* angle : {"0", "90"}) {
    ASSERT_EQ(Zem({"-o", "x.exr", "float.tif", angle}).status, 0);
    ASSERT_EQ(Zem({"-o", "x.tif", "float.tif", angle}).status, 0);
    Image exr(FreeImage_Load(FIF_EXR, Path("x.exr").c_str(), 0));
    Image tif(FreeImage_Load(FIF_TIFF, Path("x.tif").c_str(), 0));
    ASSERT_TRUE(exr && tif);
    EXPECT_EQ(FreeImage_GetImageType(exr.get()), FIT_RGBAF);
    EXPECT_TRUE(fixtures::SameSamples(exr.get(), tif.get())) << angle;
  }
}

// A two-colour picture with a transparent entry (an icon) goes into a TIFF
// as 8-bit indices with alpha, which readers show see-through.
TEST_F(CliNames, OneBitTransparencyReachesTheTiff) {
  Image icon = fixtures::RandomImage(12, 8, 1, 5);
  BYTE table[2] = {0, 255};
  FreeImage_SetTransparencyTable(icon.get(), table, 2);
  Save(icon.get(), FIF_GIF, "right.gif");
  const Outcome run = Zem({"right.gif", "90"});
  ASSERT_EQ(run.status, 0) << run.err;
  TIFF* tiff = TIFFOpen(Path("rotated.tif").c_str(), "r");
  ASSERT_TRUE(tiff);
  std::uint32_t width = 0, height = 0;
  std::uint16_t samples = 0, bits = 0, photometric = 0, extraCount = 0;
  std::uint16_t* extra = nullptr;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  const bool hasExtra = TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) != 0;
  ASSERT_EQ(width, 8u);
  ASSERT_EQ(height, 12u);
  EXPECT_EQ(photometric, PHOTOMETRIC_PALETTE);
  ASSERT_EQ(samples, 2);
  EXPECT_EQ(bits, 8);
  ASSERT_TRUE(hasExtra && extraCount == 1);
  EXPECT_EQ(extra[0], EXTRASAMPLE_UNASSALPHA);
  unsigned clearInIcon = 0, clearInResult = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 12; ++x) clearInIcon += fixtures::PixelAt(icon.get(), x, y) == 0;
  }
  std::vector<std::uint8_t> row(TIFFScanlineSize(tiff));
  for (std::uint32_t y = 0; y < height; ++y) {
    ASSERT_EQ(TIFFReadScanline(tiff, row.data(), y), 1);
    for (std::uint32_t x = 0; x < width; ++x) {
      EXPECT_EQ(row[2 * x + 1], row[2 * x] == 0 ? 0 : 255) << "the alpha is the index's";
      clearInResult += row[2 * x + 1] == 0;
    }
  }
  TIFFClose(tiff);
  EXPECT_EQ(clearInResult, clearInIcon) << "a quarter turn moves every pixel, clear or not";
}

}  // namespace
