// The program's options, run as a real process: output name and format,
// standard input and output, and how misuse is told.
#include "support/fixtures.h"
#include "support/program_folder.h"
#include "text/colour.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using fixtures::Image;

namespace {

// Compared whole against standard output, so a change to the program's usage text must be made
// here as well.
const char kUsage[] = "Usage : zem_rot <input file name> <angle in degrees (dot - decimal separator)>\n";
// The angle is shown with two decimals, so an argument of 30 reads 30.00. The line goes to
// standard output, or to standard error when the picture itself takes standard output.
const char kAngleLine[] = "Using ZEM_RotateClassic, angle = 30.00\n";

// Starts each test with one picture saved under two names. Tests that compare Listing() count on
// exactly these two files being there first.
class CliOptions : public ProgramFolder {
 protected:
  // This override hides the base class's SetUp, so it has to be called by hand, before the first
  // Save.
  void SetUp() override {
    ProgramFolder::SetUp();
    picture_ = fixtures::RandomImage(23, 17, 24, 7);
    Save(picture_.get(), FIF_PNG, "in.png");
    Save(picture_.get(), FIF_PNG, "-odd.png");
  }
  // Kept in memory so that a test can turn the same pixels in-process and compare them with the
  // program's file.
  Image picture_;
};

// Serves both for misused options (status 255) and for outputs refused up front (status 1); the
// test decides which status it expects.
struct Misuse {
  std::vector<std::string> args;
  std::string err;  // the one line on standard error
};

TEST_F(CliOptions, MisusedOptionsNameWhatIsWrongThenShowTheUsage) {
  const Misuse cases[] = {
      {{"-x", "in.png", "30"}, "zem_rot: unknown option '-x'\n"},
      {{"in.png", "30", "--bogus"}, "zem_rot: unknown option '--bogus'\n"},
      {{"-b", "white", "-o"}, "zem_rot: option '-o' needs a value\n"},
      {{"-b", "purple2", "in.png", "30"},
       std::string("zem_rot: -b: 'purple2' is not a colour; ") + kColourForms + "\n"},
      {{"in.png", "-o", "out.png"},
       "zem_rot: the angle is missing: expected the input file and the angle in "
       "degrees, given only 'in.png'\n"},
  };
  for (const Misuse& c : cases) {
    // Reads two arguments without a check, so every case needs at least two.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const Outcome run = Zem(c.args);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, kUsage);
    EXPECT_EQ(run.err, c.err);
  }
  // The expected names are in byte order: '-' comes before any letter.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"-odd.png", "in.png"}));
}

TEST_F(CliOptions, OutputNameChoosesTheFormat) {
  const std::pair<const char*, FREE_IMAGE_FORMAT> cases[] = {
      {"out.png", FIF_PNG}, {"out.jpg", FIF_JPEG}, {"out.bmp", FIF_BMP}, {"sub/out.tif", FIF_TIFF}};
  // The folder is made before the run; the case "sub/out.tif" is about a name with a folder in it,
  // not about making one.
  mkdir(Path("sub").c_str(), 0755);
  Image expected(ZEM_RotateClassic(picture_.get(), 30));
  for (const auto& [name, fif] : cases) {
    SCOPED_TRACE(name);
    const Outcome run = Zem({"-o", name, "in.png", "30"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kAngleLine);
    // The type is told from the file's content, so a TIFF written under the name out.png would
    // fail here.
    EXPECT_EQ(FreeImage_GetFileType(Path(name).c_str(), 0), fif);
    Image result(FreeImage_Load(fif, Path(name).c_str(), 0));
    ASSERT_TRUE(result);
    EXPECT_EQ(FreeImage_GetWidth(result.get()), FreeImage_GetWidth(expected.get()));
    // JPEG is lossy, so for it the size alone is compared; the other formats must give back the
    // exact bytes of the in-process turn.
    if (fif != FIF_JPEG) { EXPECT_EQ(fixtures::AllBytes(result.get()), fixtures::AllBytes(expected.get())); }
  }
  EXPECT_FALSE(HasOutput());
  // Options end at "--": a name that begins with a dash is read.
  const Outcome dashed = Zem({"-o", "dashed.png", "--", "-odd.png", "30"});
  EXPECT_EQ(dashed.status, 0) << dashed.err;
}

TEST_F(CliOptions, AnOutputThatCannotHoldThePictureIsRefusedUpFront) {
  Image alpha = fixtures::RandomImage(9, 7, 32, 3);
  Save(alpha.get(), FIF_PNG, "alpha.png");
  const Misuse cases[] = {
      {{"-o", "out.xyz", "in.png", "30"},
       "zem_rot: out.xyz: no picture format has this name's ending; end it in .tif, .png, .jpg, .bmp or .webp\n"},
      {{"-o", "out.pcx", "in.png", "30"},
       "zem_rot: out.pcx: PCX pictures can be read but not written; end the name in .tif or .png instead\n"},
      {{"-o", "out.jpg", "alpha.png", "30"},
       "zem_rot: alpha.png: JPEG cannot store transparency; add -b white (or another opaque colour) to flatten the "
       "picture over it, or end the output's name in .tif or .png\n"},
  };
  for (const Misuse& c : cases) {
    // In each of these cases args[1] is the output's name, which is what tells them apart.
    SCOPED_TRACE(c.args[1]);
    const Outcome run = Zem(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
  // A refusal leaves no empty or half-written output behind.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"-odd.png", "alpha.png", "in.png"}));
}

TEST_F(CliOptions, StandardInputAndOutputCarryThePicture) {
  RunLimits piped;
  piped.pipedInput = ReadFile(Path("in.png"));
  const Outcome run = Zem({"-o", "-", "-", "30"}, piped);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, kAngleLine) << "messages go to standard error";
  // FreeImage reads straight from run.out's buffer without copying it, so run must outlive the
  // memory handle. The const_cast is there because the API takes a plain BYTE pointer.
  FIMEMORY* memory =
      FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(run.out.data())), DWORD(run.out.size()));
  EXPECT_EQ(FreeImage_GetFileTypeFromMemory(memory, 0), FIF_TIFF) << "nothing but the picture on standard output";
  Image result(FreeImage_LoadFromMemory(FIF_TIFF, memory, 0));
  FreeImage_CloseMemory(memory);
  Image expected(ZEM_RotateClassic(picture_.get(), 30));
  ASSERT_TRUE(result);
  EXPECT_EQ(fixtures::AllBytes(result.get()), fixtures::AllBytes(expected.get()));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"-odd.png", "in.png"}));

  // With exactly two arguments, - is standard input too.
  const Outcome two = Zem({"-", "30"}, piped);
  EXPECT_EQ(two.status, 0) << two.err;
  EXPECT_TRUE(HasOutput());
}

struct BackgroundCase {
  const char* name;
  Image picture;
  const char* colour;
  unsigned expectedBpp;
  // An index for palette pictures, otherwise the sample value: 0xAARRGGBB at 32 bits, so
  // "#ff000080" is expected as 0x80FF0000.
  std::uint32_t corner;  // PixelAt of the result's corner
};

TEST_F(CliOptions, BackgroundColourReachesEveryKindOfPicture) {
  Image palette = fixtures::RandomImage(21, 13, 8, 6);
  for (int i = 0; i < 256; ++i) FreeImage_GetPalette(palette.get())[i] = {BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
  // Entry 7 is red 200, green 10, blue 10, while the case asks for #d20505 (210, 5, 5), which no
  // entry matches exactly. The ramp's red stops at 127, so 7 is clearly the nearest and the
  // expected corner index.
  FreeImage_GetPalette(palette.get())[7] = {10, 10, 200, 0};
  Image opaque = fixtures::RandomImage(21, 13, 32, 2);
  for (int y = 0; y < 13; ++y) {
    // With every pixel opaque, the alpha of 0x80 in the corner can come from the background colour
    // alone.
    for (int x = 0; x < 21; ++x) FreeImage_GetScanLine(opaque.get(), y)[4 * x + FI_RGBA_ALPHA] = 255;
  }
  BackgroundCase cases[] = {
      {"rgb.png", fixtures::RandomImage(21, 13, 24, 1), "#102030", 24, 0x102030},
      {"rgb-none.png", fixtures::RandomImage(21, 13, 24, 1), "none", 32, 0x00FFFFFF},  // gains an alpha channel
      {"rgba.png", std::move(opaque), "#ff000080", 32, 0x80FF0000},
      {"palette.png", std::move(palette), "#d20505", 8, 7},
      {"bits.png", fixtures::RandomImage(29, 17, 1, 8), "black", 1, 0},
      {"grey16.png", Image(FreeImage_AllocateT(FIT_UINT16, 13, 7, 16, 0, 0, 0)), "#808080", 16, 0x8080},
  };
  for (BackgroundCase& c : cases) {
    SCOPED_TRACE(c.name);
    Save(c.picture.get(), FIF_PNG, c.name);
    const Outcome run = Zem({"-b", c.colour, "-o", "out.tif", c.name, "30"});
    ASSERT_EQ(run.status, 0) << run.err;
    Image result(FreeImage_Load(FIF_TIFF, Path("out.tif").c_str(), 0));
    ASSERT_TRUE(result);
    EXPECT_EQ(FreeImage_GetBPP(result.get()), c.expectedBpp);
    // A turn by 30 degrees enlarges the canvas, so its corner lies outside the picture and shows
    // pure background. For 16-bit grey, 0x80 widens to 0x8080 (128 x 257).
    EXPECT_EQ(fixtures::PixelAt(result.get(), 0, 0), c.corner);
  }
  // A palette with no transparent entry cannot have transparent corners.
  const Outcome none = Zem({"-b", "none", "-o", "out.tif", "palette.png", "30"});
  // The options are well formed and it is the picture that does not suit them, hence status 1 and
  // not 255. The input palette.png is left over from the loop above.
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err,
            "zem_rot: palette.png: its palette has no transparent entry for the corners of -b none; "
            "give a colour instead, or add --full-colour to turn it in colour with transparency\n");
}

}  // namespace
