// The zem_rot program, run as a real process in a fresh folder.
#include "support/fixtures.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using fixtures::Image;

namespace {

// Drives the program through its plain two-operand form and compares exit status, standard output
// and standard error for help, unusable angles, unreadable inputs, failed saves and successful
// turns. Tests that need inputs put them in the folder with Save or WriteText, call Zem, and read
// the Outcome it hands back; Listing, HasOutput and ReadFile then show what the run left behind.
// Status 255 goes with a refused command line, 1 with a picture that cannot be read, turned or
// saved. Messages are mostly compared byte for byte, so rewording one in the program means
// changing it here too.
const char kUsage[] = "Usage : zem_rot <input file name> <angle in degrees (dot - decimal separator)>\n";
// Expected on standard output in the plain form, but on standard error once "-o -" has given
// standard output to the picture.
const char kRefusal[] = "The second parameter must be a value\n";

using Cli = ProgramFolder;

TEST_F(Cli, ArgumentCountsAndHelp) {
  // What was expected and what was given, on one line, then the usage.
  const std::pair<std::vector<std::string>, const char*> counts[] = {
      {{}, "zem_rot: expected the input file and the angle in degrees, given nothing\n"},
      {{"a.png"},
       "zem_rot: the angle is missing: expected the input file and the angle in degrees, given only "
       "'a.png'\n"},
      {{"a", "30", "x"},
       "zem_rot: expected the input file and the angle in degrees, given 3 arguments: 'a' '30' "
       "'x' (to turn several pictures, give --out-dir=DIR)\n"},
  };
  // The reason goes to standard error and the usage to standard output, so both streams are
  // compared whole.
  for (const auto& [args, err] : counts) {
    const Outcome run = Zem(args);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, kUsage);
    EXPECT_EQ(run.err, err);
  }
  // "--he" stands for "--help": a shortened long option has to be accepted.
  for (const char* help : {"--help", "-h", "--he"}) {
    const Outcome run = Zem({help});
    EXPECT_EQ(run.status, 0);
    // rfind with position 0 can match only at the very start, so this is a "begins with" test that
    // lets more text follow. The same idiom is used below for error lines.
    EXPECT_EQ(run.out.rfind(kUsage, 0), 0u) << "the help begins with the usage";
    for (const char* told :
         {"--output=FILE", "--background=COLOUR", "--quiet", "--progress", "counter-clockwise", "rotated.tif", "255"}) {
      EXPECT_NE(run.out.find(told), std::string::npos) << told;
    }
  }
  const Outcome version = Zem({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("zem_rot ", 0), 0u);
  EXPECT_FALSE(HasOutput());
}

TEST_F(Cli, AnglesThatAreNotUsableAreRefusedBeforeLoading) {
  Image image = fixtures::RandomImage(8, 8, 24, 1);
  // The picture is a good one, so a refusal can come only from the angle.
  Save(image.get(), FIF_PNG, "in.png");
  // Infinite, and anything that is not wholly a decimal number.
  for (const char* angle :
       {"abc", "", "1e999", "-1e999", "inf", "nan", "  ", "30abc", "3O", "0x10", "1e", "1.2.3", "30 degrees"}) {
    // A bare strtod would let several of these through: it takes "inf" and "nan", reads "0x10" as
    // 16 and stops after the 30 of "30abc". "3O" ends in a letter, not a zero.
    const Outcome run = Zem({"in.png", angle});
    EXPECT_EQ(run.status, 255) << angle;
    EXPECT_EQ(run.out, kRefusal) << angle;
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    // The angle is quoted as typed, so the empty one shows as '' and the one of two blanks stays
    // visible.
    EXPECT_EQ(run.err.rfind("zem_rot: angle: '" + std::string(angle) + "' is ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("give the degrees as a decimal number, such as 30"), std::string::npos) << run.err;
  }
  // 1e400 is well formed but beyond the largest double, about 1.8e308, so it gets a reason of its
  // own.
  EXPECT_NE(Zem({"in.png", "1e400"}).err.find("'1e400' is too large for an angle"), std::string::npos);
  // No file named "30" exists, yet the complaint is about the angle: the angle is checked before
  // the input is opened.
  const Outcome swapped = Zem({"30", "in.png"});
  EXPECT_EQ(swapped.status, 255);
  EXPECT_EQ(swapped.out, kRefusal);
  EXPECT_EQ(swapped.err,
            "zem_rot: angle: 'in.png' is not an angle; give the degrees as a decimal number, such as 30, "
            "-12.5 or 1e1 (the input file comes first, then the angle)\n");
  const Outcome piped = Zem({"-o", "-", "in.png", "30deg"});  // the system's line joins it on standard error
  EXPECT_EQ(piped.out, "");
  // The closing hint about the order of the operands, present in the swapped case, is not expected
  // here, where the file does come first.
  EXPECT_EQ(piped.err,
            "zem_rot: angle: '30deg' is not an angle; give the degrees as a decimal number, such as 30, "
            "-12.5 or 1e1\n" +
                std::string(kRefusal));
  // A comma where the dot should be: the line says what to write.
  const Outcome comma = Zem({"in.png", "1,5"});
  EXPECT_EQ(comma.status, 255);
  EXPECT_EQ(comma.out, "The second parameter must be a value: write 1.5, with a dot as the decimal separator\n");
  EXPECT_FALSE(HasOutput());
}

TEST_F(Cli, AnglesAreDecimalNumbersShownWithTwoDecimals) {
  Image image = fixtures::RandomImage(8, 5, 24, 1);
  Save(image.get(), FIF_PNG, "in.png");
  // Each pair is the angle as typed and as printed: "-2.5E-1" is -0.25, "1e1" is 10.00. Blanks
  // around the number, a leading plus and a dot without digits on one side are all accepted.
  const std::pair<const char*, const char*> cases[] = {
      {" 30 ", "30.00"}, {"+30", "30.00"}, {"1e1", "10.00"}, {" 45", "45.00"}, {"-7.25", "-7.25"},
      {"12.5", "12.50"}, {"90", "90.00"},  {".5", "0.50"},   {"5.", "5.00"},   {"-2.5E-1", "-0.25"}};
  for (const auto& [text, shown] : cases) {
    const Outcome run = Zem({"in.png", text});
    EXPECT_EQ(run.status, 0) << text;
    EXPECT_EQ(run.out, std::string("Using ZEM_RotateClassic, angle = ") + shown + "\n");
    EXPECT_EQ(run.err, "");
  }
  // Ten runs leave a single result, since each replaces the rotated.tif of the one before.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"in.png", "rotated.tif"}));
}

TEST_F(Cli, FailedLoadsSayWhyOnOneLineAndKeepTheOldOutput) {
  // A marker in place of an earlier result: a failed run that so much as truncates the output
  // changes this text.
  WriteText("rotated.tif", "previous result");
  WriteText("notes.txt", "this is not a picture\n");
  WriteText("fake.png", "this is not a picture either\n");
  WriteText("empty.bmp", "");
  // On Linux a folder can be opened for reading and fails only when read, so this reaches a later
  // error than a missing file does.
  mkdir(Path("folder.png").c_str(), 0755);
  Image image = fixtures::RandomImage(30, 20, 24, 1);
  Save(image.get(), FIF_TIFF, "good.tif");
  const std::string tiff = ReadFile(Path("good.tif"));
  // Two depths of damage: a third of the file keeps the header but loses data, while 12 bytes hold
  // little more than the 8-byte TIFF header.
  WriteText("cut.tif", tiff.substr(0, tiff.size() / 3));
  WriteText("header.tif", tiff.substr(0, 12));

  for (const char* name :
       {"missing.png", "notes.txt", "fake.png", "empty.bmp", "folder.png", "cut.tif", "header.tif", ""}) {
    SCOPED_TRACE(name);
    const Outcome run = Zem({name, "30"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    // The empty name is held to the same form, so its line begins "zem_rot: : ".
    EXPECT_EQ(run.err.rfind(std::string("zem_rot: ") + name + ": ", 0), 0u) << run.err;
    EXPECT_EQ(run.out.find("Using ZEM_RotateClassic"), std::string::npos);
    EXPECT_EQ(ReadFile(Path("rotated.tif")), "previous result");
  }
}

// The library is never handed the name: a missing file is reported in the
// program's own words, however long or odd the name.
TEST_F(Cli, MissingFilesAreReportedInTheProgramsOwnWords) {
  // The first name would be garbled, or crash the program, if it were ever used as a printf
  // format. The second is 496 characters long, enough to overrun a small fixed buffer, and its
  // missing first folder keeps the error at "No such file or directory".
  for (const std::string& name : {std::string("missing%s%d%n.png"), "/no/such/folder/" + std::string(480, 'a')}) {
    const Outcome run = Zem({name, "30"});
    // Zero means the process ended by itself; a crash would show up as a signal number.
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zem_rot: " + name + ": cannot open the file: No such file or directory\n");
  }
}

// The angle line is the line of a turn that goes ahead: every refusal made
// before turning (the engine's, the output format's) is said alone.
TEST_F(Cli, APictureThatCannotBeTurnedPrintsTheReasonAlone) {
  WriteText("rotated.tif", "previous result");
  Image image(FreeImage_AllocateT(FIT_COMPLEX, 9, 9, 128, 0, 0, 0));  // quarter turns only
  Save(image.get(), FIF_TIFF, "complex.tif");
  const Outcome run = Zem({"complex.tif", "30"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(CountLines(run.err), 1);
  EXPECT_EQ(run.err.rfind("zem_rot: complex.tif: ", 0), 0u) << run.err;
  EXPECT_EQ(ReadFile(Path("rotated.tif")), "previous result");
}

TEST_F(Cli, FailedSaveLeavesNoTemporaryFile) {
  Image image = fixtures::RandomImage(9, 9, 24, 1);
  Save(image.get(), FIF_PNG, "in.png");
  mkdir(Path("rotated.tif").c_str(), 0755);  // the rename over it cannot succeed
  const Outcome run = Zem({"in.png", "30"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(CountLines(run.err), 1);
  EXPECT_EQ(run.err.rfind("zem_rot: rotated.tif: ", 0), 0u) << run.err;
  // A leftover temporary file would be a third name here; rotated.tif is the folder made above.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"in.png", "rotated.tif"}));
}

// Quarter turns of every depth, read from PNG, BMP and TIFF, come out exact
// in rotated.tif, with nothing but the angle line printed.
TEST_F(Cli, QuarterTurnsAreExactThroughFiles) {
  const FREE_IMAGE_FORMAT formats[] = {FIF_PNG, FIF_BMP, FIF_TIFF};
  // The second value is the angle in quarter turns modulo 4: -90 is -1, hence 3, and -720 is -8,
  // hence 0.
  const std::pair<const char*, int> angles[] = {{"90", 1}, {"-90", 3}, {"180", 2}, {"270", 3}, {"360", 0}, {"-720", 0}};
  for (unsigned bpp : {1u, 8u, 24u, 32u}) {
    Image image = fixtures::RandomImage(21, 13, bpp, bpp);
    if (bpp == 1) fixtures::SetGreyPalette(image.get(), true);
    for (FREE_IMAGE_FORMAT fif : formats) {
      const std::string name = std::string("in.") + FreeImage_GetFormatFromFIF(fif);
      Save(image.get(), fif, name);
      // The reference is read back from the file, not taken from memory, so whatever saving in
      // this format changes is not blamed on the turn.
      Image saved(FreeImage_Load(fif, Path(name).c_str(), 0));
      ASSERT_TRUE(saved);
      for (const auto& [angle, turns] : angles) {
        SCOPED_TRACE(::testing::Message() << bpp << " bits, " << name << ", " << angle);
        const Outcome run = Zem({name, angle});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // Adding ".00" to the typed text works only because every angle in the table is a whole
        // number.
        EXPECT_EQ(run.out, std::string("Using ZEM_RotateClassic, angle = ") + angle + ".00\n");
        Image result(FreeImage_Load(FIF_TIFF, Path("rotated.tif").c_str(), 0));
        ASSERT_TRUE(result);
        const int w = FreeImage_GetWidth(saved.get()), h = FreeImage_GetHeight(saved.get());
        // An odd number of quarter turns swaps the sides: 21 x 13 becomes 13 wide at 90 degrees.
        ASSERT_EQ(FreeImage_GetWidth(result.get()), unsigned(turns % 2 ? h : w));
        for (int yr = 0; yr < int(FreeImage_GetHeight(result.get())); ++yr) {
          for (int xr = 0; xr < int(FreeImage_GetWidth(result.get())); ++xr) {
            int x, y;
            // Goes from each result pixel back to its source, so no pixel of the result is left
            // unchecked.
            fixtures::QuarterTurnSource(turns, w, h, xr, yr, x, y);
            ASSERT_EQ(fixtures::ColourAt(result.get(), xr, yr), fixtures::ColourAt(saved.get(), x, y));
          }
        }
      }
      // Inputs are removed as the loop goes, which is why the final listing holds rotated.tif
      // alone.
      unlink(Path(name).c_str());
    }
  }
  EXPECT_EQ(Listing(), (std::vector<std::string>{"rotated.tif"}));
}

TEST_F(Cli, ContentDecidesTheFormatBeforeTheName) {
  Image image = fixtures::RandomImage(9, 7, 24, 1);
  // PNG bytes under a .bmp name: choosing the reader by extension would fail to load it.
  Save(image.get(), FIF_PNG, "really-a-png.bmp");
  const Outcome run = Zem({"really-a-png.bmp", "-30"});
  EXPECT_EQ(run.status, 0) << run.err;
  Image result(FreeImage_Load(FIF_TIFF, Path("rotated.tif").c_str(), 0));
  ASSERT_TRUE(result);
  // A turn by -30 leaves corners to fill, yet the depth stays 24: the default background adds no
  // alpha channel.
  EXPECT_EQ(FreeImage_GetBPP(result.get()), 24u);
}

}  // namespace
