// Reading the command line, colours, shown values and the progress report,
// as pieces: every case of how a line is read, without running the program.
#include "command/command_line.h"
#include "text/colour.h"
#include "text/progress_report.h"
#include "text/shown_text.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Request = CommandLine::Request;

// Builds what main would be handed and passes it to the parser. The vector is taken by value so
// that the strings are writable and belong to this call. They die when Read returns, so nothing a
// test reads from the result may point into argv.
CommandLine Read(std::vector<std::string> args) {
  args.insert(args.begin(), "zem_rot");
  std::vector<char*> argv;
  // The pointers are taken by reference and only after the program name has been inserted, since
  // that insertion moves the strings. Pointers taken earlier, or from a copy in the loop, would
  // dangle.
  for (std::string& arg : args) argv.push_back(arg.data());
  // The closing null is what main's argv ends with. It is left out of the count, which is why the
  // call below passes args.size() and not argv.size().
  argv.push_back(nullptr);
  return ReadCommandLine(int(args.size()), argv.data());
}

// One command line, without the program name, and the run it must give. The angle is compared
// exactly, which works because values such as 30 and -0.5 have exact doubles.
struct Runs {
  std::vector<std::string> args;
  std::string input;
  double angle;
  std::string output;
};

TEST(CommandLine, OperandsAndOptionsInAnyOrder) {
  // Rows without an output option expect rotated.tif. With exactly two arguments a leading dash
  // does not make the first one an option if the second reads as an angle: '--help 30' turns a
  // file called --help, while '--help --bogus' is refused further down. With more arguments, a
  // name such as -odd.png needs -- before it.
  const Runs cases[] = {
      {{"in.png", "30"}, "in.png", 30, "rotated.tif"},
      {{"in.png", "0"}, "in.png", 0, "rotated.tif"},
      {{"in.png", "30", "-o", "x.png"}, "in.png", 30, "x.png"},
      {{"in.png", "-o", "x.png", "30"}, "in.png", 30, "x.png"},
      {{"-o", "x.png", "in.png", "30"}, "in.png", 30, "x.png"},
      {{"--output=x.png", "in.png", "30"}, "in.png", 30, "x.png"},
      {{"--out=x.png", "in.png", "30"}, "in.png", 30, "x.png"},
      {{"--outp", "x.png", "in.png", "30"}, "in.png", 30, "x.png"},  // cut short
      {{"-ox.png", "in.png", "30"}, "in.png", 30, "x.png"},
      {{"-o", "-", "-", "30"}, "-", 30, "-"},                      // - is an operand, and a value
      {{"in.png", "-30", "-o", "x.png"}, "in.png", -30, "x.png"},  // numbers are operands
      {{"-o", "x.png", "in.png", "-.5"}, "in.png", -0.5, "x.png"},
      {{"-o", "x.png", "--", "-odd.png", "30"}, "-odd.png", 30, "x.png"},
      {{"-odd.png", "30"}, "-odd.png", 30, "rotated.tif"},  // two arguments: the input and the angle
      {{"--help", "30"}, "--help", 30, "rotated.tif"},
      {{"-odd.png", "-90"}, "-odd.png", -90, "rotated.tif"},
  };
  for (const Runs& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CommandLine line = Read(c.args);
    // A failed ASSERT leaves the whole test, so the rows after it do not run. The complaint is
    // printed because it tells why the parser refused a line that should have run.
    ASSERT_EQ(line.request, Request::kRun) << line.complaint;
    EXPECT_EQ(line.run.input, c.input);
    EXPECT_EQ(line.run.angle, c.angle);
    EXPECT_EQ(line.run.output, c.output);
  }
  // -0 is zero, with its sign.
  const CommandLine minusZero = Read({"in.png", "-0"});
  EXPECT_EQ(minusZero.request, Request::kRun);
  // Comparing with 0 could not show this, since -0.0 == 0.0 is true; only the sign bit tells them
  // apart.
  EXPECT_TRUE(std::signbit(minusZero.run.angle));
}

TEST(CommandLine, OptionsReachTheRunOptions) {
  // The options stand on both sides of the operands and use each way of giving a value: apart,
  // after an equals sign, and joined as in -q90. The 30 right after --progress must stay the
  // angle; if that flag took it as a value, the angle would be missing and the line refused.
  const CommandLine line = Read({"--quiet", "in.png", "--progress", "30", "-b", "red", "-q90", "--threads=3",
                                 "--compression", "zstd", "--full-color", "--crop=same", "--filter", "lanczos3"});
  ASSERT_EQ(line.request, Request::kRun) << line.complaint;
  EXPECT_TRUE(line.run.quiet);
  EXPECT_TRUE(line.run.progress);
  EXPECT_TRUE(line.run.hasBackground);
  EXPECT_EQ(line.run.background.red, 255);
  EXPECT_EQ(line.run.quality, 90);
  EXPECT_EQ(line.run.threads, 3);
  EXPECT_EQ(line.run.compression, TiffCompression::kZstd);
  EXPECT_TRUE(line.run.fullColour);
  EXPECT_EQ(line.run.crop, Crop::kSame);
  EXPECT_EQ(line.run.filter, ZEM_FILTER_LANCZOS3);
  EXPECT_TRUE(line.MessagesToStandardError()) << "--quiet";
  // Sending the picture to standard output is enough by itself to move the messages away from it,
  // so that they cannot mix with the picture's bytes. A named output file, as in the next check,
  // does not move them.
  EXPECT_TRUE(Read({"-o", "-", "in.png", "30"}).MessagesToStandardError());
  EXPECT_FALSE(Read({"-o", "x.tif", "in.png", "30"}).MessagesToStandardError());
}

// With either skew option the angle may be absent and then reads as 0. '--find-skew scan.tif' also
// has two arguments, but scan.tif is no angle, so the first is read as an option and not as an
// input name. With --deskew a second operand is the angle to add.
TEST(CommandLine, TheSkewOptionsTakeTheirOwnOperands) {
  const CommandLine find = Read({"--find-skew", "scan.tif"});
  ASSERT_EQ(find.request, Request::kRun) << find.complaint;
  EXPECT_EQ(find.run.skew, SkewUse::kFind);
  EXPECT_EQ(find.run.input, "scan.tif");
  EXPECT_EQ(find.run.angle, 0);
  const CommandLine alone = Read({"scan.tif", "--deskew"});
  ASSERT_EQ(alone.request, Request::kRun) << alone.complaint;
  EXPECT_EQ(alone.run.skew, SkewUse::kStraighten);
  EXPECT_EQ(alone.run.angle, 0);
  const CommandLine added = Read({"--deskew", "scan.tif", "90"});
  ASSERT_EQ(added.request, Request::kRun) << added.complaint;
  EXPECT_EQ(added.run.angle, 90);
}

// A line that must not run, with the kind of refusal and its full text. Angles that cannot be read
// have a request of their own, kBadAngle; the other refusals in the table are kMisuse.
struct Refusal {
  std::vector<std::string> args;
  Request request;
  std::string complaint;
};

// A run of many: the inputs, then the angle (left out with --deskew).
TEST(CommandLine, ARunOfManyTakesItsInputsThenTheAngle) {
  // Without --deskew the last operand must be the angle, so 'a b' is refused in the next test.
  // With it, the last of several operands is the angle only if it reads as a number: 'a b' gives
  // two inputs and angle 0, 'a b 90' gives two inputs and angle 90. Names from --inputs-from are
  // not in the inputs here, so that row expects an empty list.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> inputs;
    double angle;
  } cases[] = {
      {{"--out-dir=o", "a", "b", "30"}, {"a", "b"}, 30},
      {{"a", "--out-dir", "o", "-12.5"}, {"a"}, -12.5},
      {{"--out-dir=o", "--deskew", "a", "b"}, {"a", "b"}, 0},
      {{"--out-dir=o", "--deskew", "a", "b", "90"}, {"a", "b"}, 90},
      {{"--out-dir=o", "--deskew", "7"}, {"7"}, 0},  // one operand with --deskew is an input
      {{"--out-dir=o", "--inputs-from=list", "30"}, {}, 30},
  };
  for (const auto& c : cases) {
    const CommandLine line = Read(c.args);
    // The trace uses the first two arguments, so each row needs at least two.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    ASSERT_EQ(line.request, Request::kRun) << line.complaint;
    EXPECT_TRUE(line.run.IsBatch());
    EXPECT_EQ(line.run.inputs, c.inputs);
    EXPECT_EQ(line.run.angle, c.angle);
  }
  const CommandLine all = Read({"--out-dir=o", "--format=.png", "--inputs-from=-", "--null", "--memory=2G",
                                "--skip-existing", "--shard=2/4", "a", "30"});
  ASSERT_EQ(all.request, Request::kRun) << all.complaint;
  // The dot in --format=.png is dropped, so png is what gets stored.
  EXPECT_EQ(all.run.format, "png");
  EXPECT_EQ(all.run.inputsFrom, "-");
  EXPECT_TRUE(all.run.nullNames && all.run.skipExisting);
  // 2G counts in powers of 1024: 2 << 30 is 2147483648 bytes. The constant is unsigned long long
  // because that value does not fit a 32-bit int.
  EXPECT_EQ(all.run.memory, 2ull << 30);
  EXPECT_EQ(all.run.shard, 2);
  EXPECT_EQ(all.run.shards, 4);
}

TEST(CommandLine, EveryRefusalSaysWhy) {
  // Shared by the refusals about a missing or surplus operand, each of which adds what was given.
  const std::string counted = "expected the input file and the angle in degrees, ";
  // A shortened option must fit one name: --outp is accepted above, --ou fits two and is refused
  // with both listed. --out is accepted as --output although --out-dir begins with it too. Long
  // operand lists are cut after four, so six arguments show 'a' to 'd' and '2 more'. Complaints
  // about a value name the option as it was typed, -b or --background, and control bytes are shown
  // escaped. An angle too large for a double, 1e999, is refused and not taken as infinity.
  const Refusal cases[] = {
      {{}, Request::kMisuse, counted + "given nothing"},
      {{"in.png"}, Request::kMisuse, "the angle is missing: " + counted + "given only 'in.png'"},
      {{"-o", "x.png", "in.png"}, Request::kMisuse, "the angle is missing: " + counted + "given only 'in.png'"},
      {{"a", "b", "c", "d", "e", "f"},
       Request::kMisuse,
       counted + "given 6 arguments: 'a' 'b' 'c' 'd' and 2 more (to turn several pictures, give --out-dir=DIR)"},
      {{"--ou", "x.png", "in.png", "30"}, Request::kMisuse, "option '--ou' is ambiguous: --output, --out-dir"},
      {{"--skip-existing", "in.png", "30"}, Request::kMisuse, "--skip-existing goes with --out-dir=DIR"},
      {{"--out-dir=o", "-o", "x.png", "a", "30"},
       Request::kMisuse,
       "--output names one result; --out-dir names their folder"},
      {{"--out-dir=o", "--find-skew", "a"}, Request::kMisuse, "--find-skew writes no picture; it takes no --out-dir"},
      {{"--out-dir=o", "a", "b"}, Request::kBadAngle, "The second parameter must be a value"},
      {{"--out-dir=o", "--quiet", "30"},
       Request::kMisuse,
       "no input given: expected the input files and the angle in degrees"},
      {{"--out-dir=o", "a", "-", "30"},
       Request::kMisuse,
       "standard input cannot be one of the inputs of --out-dir; give the pictures' names (--inputs-from=- reads "
       "names)"},
      {{"--out-dir=o", "--shard=3/2", "a", "30"},
       Request::kMisuse,
       "--shard: '3/2' is not a shard; give K/N with whole numbers 1 <= K <= N"},
      {{"--out-dir=o", "--memory=lots", "a", "30"},
       Request::kMisuse,
       "--memory: 'lots' is not a size; give a number of bytes, or one with K, M or G after it"},
      {{"--find-skew", "scan.tif", "30"},
       Request::kMisuse,
       "--find-skew expects the input file alone, given 2 arguments: 'scan.tif' '30'"},
      {{"--find-skew"}, Request::kMisuse, "--find-skew expects the input file alone, given nothing"},
      {{"--deskew", "a", "1", "2"},
       Request::kMisuse,
       "--deskew expects the input file and, if wanted, an angle in degrees to add, given 3 arguments: 'a' '1' '2'"},
      {{"-x", "in.png", "30"}, Request::kMisuse, "unknown option '-x'"},
      {{"in.png", "30", "--bogus=1"}, Request::kMisuse, "unknown option '--bogus'"},
      {{"--find-orientation", "a", "90"},
       Request::kMisuse,
       "--find-orientation expects the input file alone, given 2 arguments: 'a' '90'"},
      {{"--orient", "in.png", "30"},
       Request::kMisuse,
       "--orient turns a page upright as it straightens it: give it with --deskew"},
      {{"--f", "in.png", "30"},
       Request::kMisuse,
       "option '--f' is ambiguous: --full-colour, --find-skew, --filter, --find-orientation, --format"},
      {{"--quiet=yes", "in.png", "30"}, Request::kMisuse, "option '--quiet' takes no value"},
      {{"in.png", "30", "-o"}, Request::kMisuse, "option '-o' needs a value"},
      {{"in.png", "-q", "0", "30"}, Request::kMisuse, "-q: '0' is not a quality; give a whole number from 1 to 100"},
      {{"in.png", "--threads=many", "30"},
       Request::kMisuse,
       "--threads: 'many' is not a number of threads; give a whole number from 1 to 4096"},
      {{"in.png", "30", "--crop", "it"}, Request::kMisuse, "--crop: 'it' is not a crop; give largest or same"},
      {{"in.png", "30", "--filter=sharp"},
       Request::kMisuse,
       "--filter: 'sharp' is not a filter; give classic, cubic, lanczos3, best or sinc"},
      {{"--background", "purple2", "in.png", "30"},
       Request::kMisuse,
       std::string("--background: 'purple2' is not a colour; ") + kColourForms},
      {{"-b", "\x1b[31m", "in.png", "30"},
       Request::kMisuse,
       std::string("-b: $'\\e[31m' is not a colour; ") + kColourForms},
      {{"-\x1b", "in.png", "30"}, Request::kMisuse, "unknown option $'-\\e'"},
      {{"--help", "--bogus"}, Request::kMisuse, "unknown option '--bogus'"},
      {{"-q", "0", "--bogus", "in.png", "30"},
       Request::kMisuse,  // the first of two, in order
       "-q: '0' is not a quality; give a whole number from 1 to 100"},
      {{"--bogus", "-q", "0", "in.png", "30"}, Request::kMisuse, "unknown option '--bogus'"},
      {{"in.png", "abc"}, Request::kBadAngle, "The second parameter must be a value"},
      {{"-o", "x.png", "in.png", "1e999"}, Request::kBadAngle, "The second parameter must be a value"},
      {{"in.png", "1,5"},
       Request::kBadAngle,
       "The second parameter must be a value: write 1.5, with a dot as the decimal separator"},
      {{"-odd.png", "-1,5"},
       Request::kBadAngle,
       "The second parameter must be a value: write -1.5, with a dot as the decimal separator"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CommandLine line = Read(c.args);
    EXPECT_EQ(line.request, c.request);
    // The whole text is compared, so rewording a message in the parser means changing its row
    // here. Both checks are EXPECTs, which lets the remaining rows run after a failure.
    EXPECT_EQ(line.complaint, c.complaint);
  }
}

TEST(CommandLine, WhereMessagesGoIsKnownWhateverWentWrong) {
  // In the first two rows the error comes before '-o -', so the parser has to read on past its
  // first complaint to learn where the output goes. The type is spelled out because a range-for
  // cannot deduce one from nested braces.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-x", "-o", "-", "in.png", "30"},
                                             {"-b", "nothing", "-o", "-", "in.png", "30"},
                                             {"-o", "-", "in.png"},
                                             {"-o", "-", "in.png", "abc"},
                                             {"--help", "-o", "-"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const CommandLine line = Read(args);
    EXPECT_NE(line.request, Request::kRun);
    EXPECT_TRUE(line.MessagesToStandardError());
  }
  EXPECT_EQ(Read({"--version", "-o", "-"}).request, Request::kVersion);
  // Help is found even after a complete pair of operands. An error still outranks it, as the
  // '--help --bogus' row above shows.
  EXPECT_EQ(Read({"in.png", "30", "-h"}).request, Request::kHelp);
}

struct ColourCase {
  const char* text;
  Colour colour;
};

// Alpha counts as well, which is what separates 'none' {0, 0, 0, 0} from 'black' {0, 0, 0, 255}.
bool operator==(const Colour& a, const Colour& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

TEST(Colours, AsCssWritesThem) {
  // Short hex forms double each digit, so the 8 in #F08 becomes 0x88. Fractions round to the
  // nearest whole: alpha 0.5 is 127.5 and gives 128, .25 is 63.75 and gives 64, and a channel of
  // 20.6 gives 21. Where no alpha is written it is 255, in rgba() too.
  const ColourCase cases[] = {
      {"red", {255, 0, 0, 255}},
      {"Red", {255, 0, 0, 255}},
      {" white ", {255, 255, 255, 255}},
      {"black", {0, 0, 0, 255}},
      {"rebeccapurple", {0x66, 0x33, 0x99, 255}},
      {"grey", {128, 128, 128, 255}},
      {"gray", {128, 128, 128, 255}},
      {"darkslategrey", {0x2f, 0x4f, 0x4f, 255}},
      {"aliceblue", {0xf0, 0xf8, 0xff, 255}},    // the first
      {"yellowgreen", {0x9a, 0xcd, 0x32, 255}},  // and the last
      {"green", {0, 128, 0, 255}},               // CSS's, not X11's
      {"none", {0, 0, 0, 0}},
      {"transparent", {0, 0, 0, 0}},
      {"#f00", {255, 0, 0, 255}},
      {"#F08", {255, 0, 0x88, 255}},
      {"#f008", {255, 0, 0, 0x88}},
      {"#102030", {0x10, 0x20, 0x30, 255}},
      {"#10203040", {0x10, 0x20, 0x30, 0x40}},
      {"rgb(10,20,30)", {10, 20, 30, 255}},
      {"rgb( 10 , 20 , 30 )", {10, 20, 30, 255}},
      {"RGB(10,20,30)", {10, 20, 30, 255}},
      {"rgba(10,20,30,0.5)", {10, 20, 30, 128}},
      {"rgba(10,20,30,1)", {10, 20, 30, 255}},
      {"rgba(10,20,30,0)", {10, 20, 30, 0}},
      {"rgb(10,20,30,.25)", {10, 20, 30, 64}},
      {"rgba(10,20,30)", {10, 20, 30, 255}},
      {"rgba(100%,50%,0%,50%)", {255, 128, 0, 128}},
      {"rgb(10 20 30)", {10, 20, 30, 255}},
      {"rgb(10 20 30 / 0.5)", {10, 20, 30, 128}},
      {"rgb(10 20 30/40%)", {10, 20, 30, 102}},
      {"rgb(10.4,20.6,255)", {10, 21, 255, 255}},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.text);
    // No row expects any of these four values in its channel, so a channel the parser forgot to
    // set shows up as a mismatch.
    Colour colour{1, 2, 3, 4};
    ASSERT_TRUE(ParseColour(c.text, colour));
    EXPECT_TRUE(colour == c.colour) << int(colour.red) << " " << int(colour.green) << " " << int(colour.blue) << " "
                                    << int(colour.alpha);
  }
}

TEST(Colours, AnythingElseIsRefused) {
  // Values out of range are refused and not clamped: 256, -1, 101% and an alpha of 1.5 or 128. Hex
  // needs 3, 4, 6 or 8 digits, and a sign is no digit. Numbers with an exponent or a 0x prefix are
  // refused, and with spaces between the channels the alpha needs its slash.
  for (const char* text : {"",
                           " ",
                           "purple2",
                           "reds",
                           "#",
                           "#12",
                           "#12345",
                           "#1234567",
                           "#ggg",
                           "#-12",
                           "rgb",
                           "rgb()",
                           "rgb(10,20)",
                           "rgb(10,20,30,0.5,1)",
                           "rgb(256,0,0)",
                           "rgb(-1,0,0)",
                           "rgb(1,2,3",
                           "rgba(10,20,30,128)",
                           "rgba(10,20,30,1.5)",
                           "rgb(101%,0,0)",
                           "rgb(1 2)",
                           "rgb(1 2 3 4)",
                           "rgb(1 2 / 3)",
                           "rgb(1 2 3 / 0.5 / 1)",
                           "rgb(1,,2,3)",
                           "rgb(1e2,0,0)",
                           "rgb(0x10,0,0)",
                           "hsl(0,0,0)",
                           "rgb(1, 2, 3)x",
                           "nonE2"}) {
    SCOPED_TRACE(text);
    Colour colour{};
    // Only the return value is checked; the test promises nothing about what a refused text leaves
    // in the colour.
    EXPECT_FALSE(ParseColour(text, colour));
  }
}

TEST(ShownValues, QuotedEscapedAndCut) {
  EXPECT_EQ(ShowValue("red"), "'red'");
  EXPECT_EQ(ShowValue(""), "''");
  // A quote or a control byte switches the value to the shell's $'...' form, where it can be
  // escaped. UTF-8 letters, as in the check two lines down, stay in plain quotes.
  EXPECT_EQ(ShowValue("it's"), "$'it\\'s'");
  EXPECT_EQ(ShowValue("a\nb\x1b"), "$'a\\nb\\e'");
  EXPECT_EQ(ShowValue("gr\xC3\xBCn"), "'gr\xC3\xBCn'");
  const std::string shown = ShowValue(std::string(200, 'x'));
  // The size after the cut is that of the whole value, not of the part shown.
  EXPECT_EQ(shown, "'" + std::string(kShownValueBytes, 'x') + "'... (200 bytes)");
  // Cut at a character's end, never inside one.
  const std::string wide = std::string(kShownValueBytes - 1, 'x') + "\xC3\xBC" + "tail";
  // The two-byte letter starts at the last byte that may be shown, so a cut at the limit would
  // split it. It is dropped whole, leaving one byte less than the limit.
  EXPECT_EQ(ShowValue(wide),
            "'" + std::string(kShownValueBytes - 1, 'x') + "'... (" + std::to_string(wide.size()) + " bytes)");
}

// What a process that enables the report and runs `body` writes on it.
template <typename Body>
std::string ReportOf(bool terminal, Body body) {
  int ends[2];
  // No expected report matches this text, so a failed pipe fails the caller's comparison.
  if (pipe(ends) != 0) return "no pipe";
  // The body runs in a child, so whatever state the report keeps there starts afresh for each call
  // and leaves the test process alone.
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    // Whether to write for a terminal is passed in, because the pipe itself is not one.
    EnableProgressReport(ends[1], terminal);
    body();
    // Leaves without returning into the test runner, which would otherwise carry on with the tests
    // in this copy too, and without flushing output buffers inherited from the parent.
    _exit(0);
  }
  // The parent must give up its write end before reading: as long as any process holds one, read
  // waits for more and never returns 0.
  close(ends[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(got));
  close(ends[0]);
  // Waiting comes after reading. A child whose report filled the pipe would block in its write and
  // never exit if nobody were emptying it.
  waitpid(child, nullptr, 0);
  return text;
}

// The calls whose output the next test spells out. Loading moves in half percents, so several
// calls fall on the same whole percent, and turning stops at 50%, so its line has to be ended by
// the next stage.
void Stages() {
  ReportProgress(Stage::kLoading, 0);
  for (int k = 1; k <= 200; ++k) ReportProgress(Stage::kLoading, k / 200.0);
  ReportProgress(Stage::kLoading, 0.5);  // never back
  ReportProgress(Stage::kTurning, 0);
  ReportProgress(Stage::kTurning, 0.5);
  ReportProgress(Stage::kWriting, 0);
  ReportProgress(Stage::kWriting, 1);
}

TEST(ProgressReport, LinesOrOneLinePerStageOnATerminal) {
  std::string lines;
  // Away from a terminal a stage gets a line only at each further ten percent: eleven lines for
  // loading, 0% to 100%, out of more than 200 calls.
  for (int percent = 0; percent <= 100; percent += 10) lines += "zem_rot: loading " + std::to_string(percent) + "%\n";
  lines += "zem_rot: turning 0%\nzem_rot: turning 50%\nzem_rot: writing 0%\nzem_rot: writing 100%\n";
  EXPECT_EQ(ReportOf(false, Stages), lines);

  std::string terminal;
  // On a terminal each whole percent is written once, 101 in all, and the carriage return puts it
  // over the one before.
  for (int percent = 0; percent <= 100; ++percent) terminal += "\rzem_rot: loading " + std::to_string(percent) + "%";
  // The newline after turning's 50% comes from the change of stage. The last one comes from
  // reaching 100%, since the child exits straight after that call.
  terminal += "\n\rzem_rot: turning 0%\rzem_rot: turning 50%\n\rzem_rot: writing 0%\rzem_rot: writing 100%\n";
  EXPECT_EQ(ReportOf(true, Stages), terminal);

  // An unfinished line is ended once, by either process, before a message.
  EXPECT_EQ(ReportOf(true,
                     [] {
                       ReportProgress(Stage::kTurning, 0.25);
                       // The line was begun before this fork, so both processes see it as
                       // unfinished, yet the report must hold a single newline. Ending it in one
                       // process therefore has to be known in the other.
                       if (fork() == 0) {
                         EndProgressLine();
                         _exit(0);
                       }
                       // Fixes the order: the inner process has ended the line before this one
                       // tries to, so the second call must find nothing left to end.
                       wait(nullptr);
                       EndProgressLine();
                     }),
            "\rzem_rot: turning 25%\n");
  // Enabling the report writes nothing by itself; the first text comes with the first progress.
  EXPECT_EQ(ReportOf(false, [] {}), "");
}

}  // namespace
