// The command line as people use it, run as a real process: angle 0,
// options anywhere, clean pipes, colours as CSS writes them, --quiet and
// --progress.
#include "support/fixtures.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using fixtures::Image;

namespace {

// Runs the program with its options in the orders and spellings a user might type, and checks both
// the streams and the pictures that come out. The helpers at the top load results and pull out
// their colour profile and XMP as strings, so that ExpectSamePages can compare whole multi-page
// files. A reference is usually the input decoded again or the file of an earlier run, not numbers
// written here. Two rules run through the tests: standard output carries nothing but the picture
// when "-o -" is given, and standard error stays empty on a plain success unless --progress asks
// for it.
const char kUsage[] = "Usage : zem_rot <input file name> <angle in degrees (dot - decimal separator)>\n";

using CliAsUsed = ProgramFolder;

// Defaults to TIFF because rotated.tif is the output when no -o is given. A failed load gives an
// empty Image, so callers assert on it before using the pixels.
Image Load(const std::string& path, FREE_IMAGE_FORMAT fif = FIF_TIFF) {
  return Image(FreeImage_Load(fif, path.c_str(), 0));
}

// Copies the raw bytes into a string, zeros included, so that EXPECT_EQ can compare them. A
// picture without a profile gives the empty string, and two such pictures count as equal.
std::string Profile(FIBITMAP* image) {
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(image);
  return profile && profile->data ? std::string(static_cast<const char*>(profile->data), profile->size) : "";
}

// Takes the length from the tag instead of stopping at a null character, so a terminator gained or
// lost on the way through the program shows as a difference.
std::string Xmp(FIBITMAP* image) {
  FITAG* tag = nullptr;
  if (!FreeImage_GetMetadata(FIMD_XMP, image, "XMLPacket", &tag) || !tag) return "";
  return std::string(static_cast<const char*>(FreeImage_GetTagValue(tag)), FreeImage_GetTagLength(tag));
}

void SetXmp(FIBITMAP* image, const std::string& packet) {
  FITAG* tag = FreeImage_CreateTag();
  FreeImage_SetTagKey(tag, "XMLPacket");
  FreeImage_SetTagType(tag, FIDT_ASCII);
  // The count and the length include the terminating null that c_str() supplies. They are equal
  // because a FIDT_ASCII element is one byte.
  FreeImage_SetTagCount(tag, DWORD(packet.size() + 1));
  FreeImage_SetTagLength(tag, DWORD(packet.size() + 1));
  FreeImage_SetTagValue(tag, packet.c_str());
  FreeImage_SetMetadata(FIMD_XMP, image, "XMLPacket", tag);
  // FreeImage_SetMetadata stores a copy of the tag, so this one still belongs to the function and
  // has to be freed here.
  FreeImage_DeleteTag(tag);
}

// The same picture, page for page: size, depth, pixels, palette, colour
// profile and XMP.
void ExpectSamePages(const std::vector<Image>& in, const std::vector<Image>& out) {
  // A fatal assertion in a helper leaves only the helper, so the calling test goes on. Here it
  // keeps the loop from indexing past the end of `out`.
  ASSERT_EQ(out.size(), in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "page " << i + 1);
    FIBITMAP* a = in[i].get();
    FIBITMAP* b = out[i].get();
    ASSERT_TRUE(b);
    EXPECT_EQ(FreeImage_GetWidth(b), FreeImage_GetWidth(a));
    EXPECT_EQ(FreeImage_GetHeight(b), FreeImage_GetHeight(a));
    ASSERT_EQ(FreeImage_GetBPP(b), FreeImage_GetBPP(a));
    EXPECT_EQ(fixtures::AllBytes(b), fixtures::AllBytes(a));
    EXPECT_EQ(FreeImage_GetColorsUsed(b), FreeImage_GetColorsUsed(a));
    // Pictures without a palette report 0 colours and skip this; the others are compared at 4
    // bytes an entry, 1024 bytes for 256 colours.
    if (FreeImage_GetColorsUsed(a)) {
      EXPECT_EQ(std::memcmp(FreeImage_GetPalette(b), FreeImage_GetPalette(a), FreeImage_GetColorsUsed(a) * 4), 0);
    }
    EXPECT_EQ(Profile(b), Profile(a));
    EXPECT_EQ(Xmp(b), Xmp(a));
  }
}

TEST_F(CliAsUsed, AngleZeroGivesThePictureBackUnchanged) {
  Image picture = fixtures::RandomImage(23, 17, 24, 7);
  Save(picture.get(), FIF_PNG, "in.png");
  // The reference is the PNG decoded again, which is what the program itself starts from.
  Image decoded = Load(Path("in.png"), FIF_PNG);
  for (const char* zero : {"0", "-0", "0.0", "+0e5"}) {
    SCOPED_TRACE(zero);
    const Outcome run = Zem({"in.png", zero});
    ASSERT_EQ(run.status, 0) << run.err;
    // The sign of a negative zero survives into the line: "-0" prints -0.00, while "0.0" and
    // "+0e5" print 0.00.
    EXPECT_EQ(run.out, std::string("Using ZEM_RotateClassic, angle = ") + (zero[0] == '-' ? "-" : "") + "0.00\n");
    EXPECT_EQ(run.err, "");
    Image result = Load(Path("rotated.tif"));
    ASSERT_TRUE(result);
    EXPECT_EQ(fixtures::AllBytes(result.get()), fixtures::AllBytes(decoded.get()));
  }
  // No corners, so a see-through background adds no alpha channel.
  const Outcome clear = Zem({"in.png", "0", "-b", "none"});
  ASSERT_EQ(clear.status, 0) << clear.err;
  Image result = Load(Path("rotated.tif"));
  ASSERT_TRUE(result);
  EXPECT_EQ(fixtures::AllBytes(result.get()), fixtures::AllBytes(decoded.get()));

  // Pages, palette, profile and metadata too, as for a whole turn.
  Image palette = fixtures::RandomImage(21, 13, 8, 6);
  // No two entries are alike, so a palette that is reordered, shortened or replaced by greys
  // cannot pass the comparison.
  for (int i = 0; i < 256; ++i) FreeImage_GetPalette(palette.get())[i] = {BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
  Image colour = fixtures::RandomImage(17, 29, 24, 2), bits = fixtures::RandomImage(25, 9, 1, 3);
  BYTE profile[96];
  // A running pattern that wraps at 256: byte 37 is 37 * 7 + 3 = 262, stored as 6. A lost or
  // shifted byte therefore changes the string that Profile returns.
  for (int i = 0; i < 96; ++i) profile[i] = BYTE(i * 7 + 3);
  for (FIBITMAP* page : {palette.get(), colour.get(), bits.get()}) {
    FreeImage_CreateICCProfile(page, profile, sizeof profile);
    SetXmp(page, "<x:xmpmeta xmlns:x='adobe:ns:meta/'>zero</x:xmpmeta>");
  }
  FIMULTIBITMAP* book = FreeImage_OpenMultiBitmap(FIF_TIFF, Path("book.tif").c_str(), TRUE, FALSE, FALSE, 0);
  ASSERT_TRUE(book);
  for (FIBITMAP* page : {palette.get(), colour.get(), bits.get()}) FreeImage_AppendPage(book, page);
  // The pages reach the file for good only when the book is closed, so this has to come before the
  // first run that reads book.tif.
  ASSERT_TRUE(FreeImage_CloseMultiBitmap(book, 0));
  const Outcome zero = Zem({"book.tif", "0", "-o", "zero.tif"});
  ASSERT_EQ(zero.status, 0) << zero.err;
  const Outcome whole = Zem({"book.tif", "360", "-o", "whole.tif"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::vector<Image> in = fixtures::LoadTiffPages(Path("book.tif"));
  ExpectSamePages(in, fixtures::LoadTiffPages(Path("zero.tif")));
  // Equal bytes, not just equal pictures: 0 and 360 have to give the same file, which also rules
  // out anything in it that changes from run to run, such as a time.
  EXPECT_EQ(ReadFile(Path("zero.tif")), ReadFile(Path("whole.tif")));
}

TEST_F(CliAsUsed, OptionsMayComeAfterAndBetweenTheOperands) {
  Image picture = fixtures::RandomImage(23, 17, 24, 7);
  Save(picture.get(), FIF_PNG, "in.png");
  Save(picture.get(), FIF_PNG, "-dashed.png");
  // The file every ordering below is measured against.
  ASSERT_EQ(Zem({"-o", "first.png", "in.png", "30"}).status, 0);
  const std::vector<std::vector<std::string>> lines = {{"in.png", "30", "-o", "x.png"},
                                                       {"in.png", "-o", "x.png", "30"},
                                                       {"in.png", "30", "--output=x.png"},
                                                       {"-o", "x.png", "in.png", "30"},
                                                       {"-o", "x.png", "--", "in.png", "30"}};
  for (const auto& args : lines) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const Outcome run = Zem(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Using ZEM_RotateClassic, angle = 30.00\n");
    EXPECT_EQ(ReadFile(Path("x.png")), ReadFile(Path("first.png")));
    // Removed after each round, so a later run that writes nothing cannot pass on the file of the
    // one before.
    unlink(Path("x.png").c_str());
  }
  // A negative angle after an option is an angle, not an option.
  const Outcome negative = Zem({"-o", "x.png", "in.png", "-30"});
  EXPECT_EQ(negative.status, 0) << negative.err;
  EXPECT_EQ(negative.out, "Using ZEM_RotateClassic, angle = -30.00\n");
  // Two arguments are the input and the angle, whatever the first begins with.
  const Outcome dashed = Zem({"-dashed.png", "-90"});
  EXPECT_EQ(dashed.status, 0) << dashed.err;
  // With options on the line there are more than two arguments, so here "--" is what marks the
  // dashed name as an operand.
  const Outcome ended = Zem({"-o", "y.png", "--", "-dashed.png", "30"});
  EXPECT_EQ(ended.status, 0) << ended.err;
  // x.png is left by the -30 run and rotated.tif by the two-argument run, which named no output.
  EXPECT_EQ(Listing(),
            (std::vector<std::string>{"-dashed.png", "first.png", "in.png", "rotated.tif", "x.png", "y.png"}));
}

TEST_F(CliAsUsed, WithTheOutputOnStandardOutputNothingElseGoesThere) {
  Image picture = fixtures::RandomImage(23, 17, 24, 7);
  Save(picture.get(), FIF_PNG, "in.png");
  // The failing option stands before "-o -" in some lines and after it in others: the program has
  // to know that standard output is taken wherever on the line it says so. Even --help and
  // --version, which succeed, must then print elsewhere.
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"-o", "-", "in.png", "abc"}, 255},
      {{"-o", "-", "in.png", "1,5"}, 255},
      {{"-o", "-", "missing.png", "30"}, 1},
      {{"-x", "-o", "-", "in.png", "30"}, 255},
      {{"-o", "-", "in.png", "30", "--bogus"}, 255},
      {{"-o", "-", "in.png"}, 255},
      {{"-b", "purple2", "-o", "-", "in.png", "30"}, 255},
      {{"-o", "-", "--help"}, 0},
      {{"--version", "-o", "-"}, 0},
  };
  for (const auto& [args, status] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const Outcome run = Zem(args);
    EXPECT_EQ(run.status, status);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
  }
  const Outcome misused = Zem({"-o", "-", "in.png"});
  // Drops the first line, which holds the reason. If there were no line break, npos + 1 would wrap
  // to 0 and the whole text would be compared, which fails as it should.
  EXPECT_EQ(misused.err.substr(misused.err.find('\n') + 1), kUsage) << "the usage follows the reason";
}

TEST_F(CliAsUsed, BackgroundsAsPeopleWriteThem) {
  Image picture = fixtures::RandomImage(21, 13, 24, 1);
  Save(picture.get(), FIF_PNG, "in.png");
  const struct {
    const char* colour;
    unsigned bpp;
    // Written as alpha, red, green, blue from the top byte down, with the top byte 0 for 24-bit
    // results. rgb(10,20,30) gives 0A 14 1E; an alpha of 0.5 is 127.5 of 255, rounded up to 128,
    // or 80. "transparent" is expected as white with alpha 0.
    std::uint32_t corner;
  } cases[] = {{"red", 24, 0xFF0000},           {"#f00", 24, 0xFF0000},          {"rgb(10,20,30)", 24, 0x0A141E},
               {"DarkSlateGray", 24, 0x2F4F4F}, {"transparent", 32, 0x00FFFFFF}, {"rgba(0,0,255,0.5)", 32, 0x800000FF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    const Outcome run = Zem({"in.png", "30", "-b", c.colour});
    ASSERT_EQ(run.status, 0) << run.err;
    Image result = Load(Path("rotated.tif"));
    ASSERT_TRUE(result);
    EXPECT_EQ(FreeImage_GetBPP(result.get()), c.bpp);
    // A turn by 30 degrees leaves the corner pixel outside the picture, so it holds the background
    // and nothing blended in.
    EXPECT_EQ(fixtures::PixelAt(result.get(), 0, 0), c.corner);
  }
}

TEST_F(CliAsUsed, QuietPrintsNothingOnSuccessButStillTellsFailures) {
  Image picture = fixtures::RandomImage(21, 13, 24, 1);
  Save(picture.get(), FIF_PNG, "in.png");
  const Outcome run = Zem({"in.png", "30", "--quiet"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  // Silence alone would also fit a run that did nothing, so the result has to be there.
  EXPECT_TRUE(HasOutput());
  const Outcome missing = Zem({"--quiet", "missing.png", "30"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "zem_rot: missing.png: cannot open the file: No such file or directory\n");
}

// The per cents each stage showed, in order, from lines "zem_rot: <stage> <n>%".
std::vector<std::pair<std::string, int>> ProgressLines(const std::string& err) {
  std::vector<std::pair<std::string, int>> shown;
  std::istringstream lines(err);
  const std::regex form("zem_rot: (loading|turning|writing) ([0-9]+)%");
  std::smatch match;
  for (std::string line; std::getline(lines, line);) {
    // regex_match wants the whole line to fit, so a warning or any other text mixed into standard
    // error fails the test.
    EXPECT_TRUE(std::regex_match(line, match, form)) << line;
    shown.emplace_back(match[1], std::stoi(match[2]));
  }
  return shown;
}

TEST_F(CliAsUsed, ProgressShowsEveryStageOfALargePicture) {
  Image picture = fixtures::Filled(6000, 4000, 8, 77);
  // Uncompressed, 6000 x 4000 pixels at one byte each come to 24 million bytes, enough work for
  // steps between 0 and 100 to be seen.
  ASSERT_TRUE(FreeImage_Save(FIF_TIFF, picture.get(), Path("large.tif").c_str(), TIFF_NONE));
  picture.reset();
  const Outcome run = Zem({"--progress", "large.tif", "90", "-o", "turned.bmp"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Using ZEM_RotateClassic, angle = 90.00\n");
  const auto shown = ProgressLines(run.err);
  ASSERT_FALSE(shown.empty());
  int between = 0;  // per cents other than 0 and 100
  for (std::size_t k = 0; k < shown.size(); ++k) {
    if (shown[k].second > 0 && shown[k].second < 100) ++between;
    // Within a stage the numbers must rise, and a repeated one fails too. The first line of a new
    // stage is exempt, as it starts low again.
    if (k > 0 && shown[k].first == shown[k - 1].first) { EXPECT_GT(shown[k].second, shown[k - 1].second); }
  }
  // Summed over all three stages; the exact steps are left open because they may depend on how the
  // work is divided.
  EXPECT_GE(between, 3) << run.err;
  EXPECT_EQ(shown.front(), std::make_pair(std::string("loading"), 0));
  EXPECT_EQ(shown.back(), std::make_pair(std::string("writing"), 100));
  for (const char* stage : {"loading", "turning", "writing"}) {
    EXPECT_NE(run.err.find(std::string("zem_rot: ") + stage + " 100%\n"), std::string::npos) << stage;
  }
  // Without --progress, nothing of it.
  const Outcome plain = Zem({"large.tif", "90", "-o", "turned.bmp"});
  EXPECT_EQ(plain.err, "");

  // A TIFF written as the turn makes it shows its writing's tenths.
  const Outcome tiff = Zem({"--progress", "large.tif", "30"});
  ASSERT_EQ(tiff.status, 0) << tiff.err;
  int writing = 0;
  // Each line adds 1 if it belongs to writing and lies strictly between 0 and 100, so a stage that
  // jumps straight from 0 to 100 counts as 0.
  for (const auto& line : ProgressLines(tiff.err))
    writing += line.first == "writing" && line.second > 0 && line.second < 100;
  EXPECT_GE(writing, 3) << tiff.err;
  EXPECT_EQ(ProgressLines(tiff.err).back(), std::make_pair(std::string("writing"), 100));
}

}  // namespace
