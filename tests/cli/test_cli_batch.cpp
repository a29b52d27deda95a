// Many pictures in one run (--out-dir): the same bytes as runs of one, a
// line for each failed input while the others go on, refusals before any
// work, a run finished after it was killed, and shards that make the whole.
#include "support/fixtures.h"
#include "support/program_folder.h"
#include "support/skewed_page.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Holds runs over many pictures to one yardstick: each result must have the very bytes that a run
// of one gives for the same input and options. SavePictures makes the inputs, With pieces the
// command line together, and Single produces the reference by running the program once more and
// reading back its file. Around that, the tests check the closing count of turned, failed and
// skipped, refusals that leave the folder untouched, and runs that are killed, split into shards
// or fed names through a pipe.
class CliBatch : public ProgramFolder {
 protected:
  // Saves `count` pictures in.0.png ... (in three kinds, taking turns) and
  // returns their names.
  std::vector<std::string> SavePictures(int count) {
    std::vector<std::string> names;
    for (int k = 0; k < count; ++k) {
      // Width and depth follow k % 3 and height k % 2: picture 4 is 107 x 60 at 24 bits, picture 3
      // is 90 x 69 at 8 bits. Neighbours differ in size, so results swapped between inputs are
      // noticed.
      const fixtures::Image picture = fixtures::RandomImage(90 + k % 3 * 17, 60 + k % 2 * 9, k % 3 ? 24 : 8, k % 3);
      names.push_back("in." + std::to_string(k) + ".png");
      Save(picture.get(), FIF_PNG, names.back());
    }
    return names;
  }

  // What a run of one writes for `input` with `options` and the angle.
  std::string Single(const std::string& input, std::vector<std::string> args, const std::string& ending = "tif") {
    args.insert(args.begin(), input);
    args.insert(args.end(), {"-o", "single." + ending});
    const Outcome outcome = Zem(args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return ReadFile(Path("single." + ending));
  }

  // Takes the first list by value and returns it with the second appended, so calls can be nested
  // to build a command line from left to right without touching the lists passed in.
  static std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
};

TEST_F(CliBatch, EveryResultIsTheBytesOfARunOfOne) {
  const fixtures::Image big = fixtures::RandomImage(2100, 2000, 8, 5);  // big enough to be given several threads
  Save(big.get(), FIF_PNG, "big.png");
  const fixtures::Image photo = fixtures::RandomImage(320, 200, 24, 6);
  Save(photo.get(), FIF_JPEG, "photo.jpg");
  const std::vector<std::string> inputs = {"big.png", "photo.jpg", "in.0.png", "in.1.png"};
  // Makes in.0.png and in.1.png, the last two names in the list above.
  SavePictures(2);
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> angle;
    std::string ending;
  } cases[] = {
      {{}, {"30"}, "tif"},
      {{"-b", "teal", "--filter=cubic"}, {"-12.5"}, "png"},
      {{"--crop=largest", "--threads=3"}, {"91"}, "tif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending + (c.options.empty() ? "" : " " + c.options[0]));
    // From the inside out: folder and format, the case's options, the inputs, and the angle last,
    // where the program looks for it.
    const Outcome batch = Zem(With(With(With({"--out-dir=out", "--format=" + c.ending}, c.options), inputs), c.angle));
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(batch.err, "zem_rot: 4 turned, 0 failed, 0 skipped\n");
    // One angle line for each picture, after its input's name.
    EXPECT_EQ(CountLines(batch.out), 4) << batch.out;
    // Searched for, not compared by position, since pictures turned side by side may finish in
    // another order.
    EXPECT_NE(batch.out.find("photo.jpg: Using ZEM_RotateClassic, angle = "), std::string::npos) << batch.out;
    std::vector<std::string> single = c.options;
    single.insert(single.end(), c.angle.begin(), c.angle.end());
    for (const std::string& input : inputs) {
      // Only the last extension is replaced, so in.0.png becomes out/in.0.tif. The third case
      // writes to the names the first one used and has to replace those files.
      const std::string result = "out/" + input.substr(0, input.rfind('.')) + "." + c.ending;
      // EXPECT_TRUE on a comparison, where EXPECT_EQ would print the bytes of both pictures on
      // failure.
      EXPECT_TRUE(ReadFile(Path(result)) == Single(input, single, c.ending)) << result;
    }
  }
}

TEST_F(CliBatch, StraightenedPagesAreTheBytesOfRunsOfOne) {
  const std::vector<std::string> pages = {"a.png", "b.png"};
  for (int k = 0; k < 2; ++k) {
    // The two pages lean in opposite directions by different amounts, so an angle found for one
    // and used for the other gives wrong bytes.
    const fixtures::Image page = fixtures::SkewedPage(600, 800, k ? -2.5 : 1.5);
    Save(page.get(), FIF_PNG, pages[k]);
  }
  const Outcome batch = Zem({"--out-dir=out", "--deskew", "a.png", "b.png"});
  ASSERT_EQ(batch.status, 0) << batch.err;
  EXPECT_NE(batch.out.find("b.png: Using ZEM_RotateClassic, angle = "), std::string::npos) << batch.out;
  for (const std::string& page : pages) {
    EXPECT_TRUE(ReadFile(Path("out/" + page.substr(0, 1) + ".tif")) == Single(page, {"--deskew"})) << page;
  }
}

TEST_F(CliBatch, AFailedInputIsOneLineAndTheOthersGoOn) {
  std::vector<std::string> inputs = SavePictures(12);
  WriteText("damaged.png", "not a picture");
  // One failure sits sixth among the inputs and the other comes last, so good pictures follow the
  // first and none follows the second.
  inputs.insert(inputs.begin() + 5, "damaged.png");
  inputs.push_back("missing.png");
  const Outcome run = Zem(With(With({"--out-dir", "out", "--quiet"}, inputs), {"30"}));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // One line for each of the two failures and one for the count, which is printed here in spite of
  // --quiet.
  EXPECT_EQ(CountLines(run.err), 3) << run.err;
  EXPECT_NE(run.err.find("zem_rot: damaged.png: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("zem_rot: missing.png: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("zem_rot: 12 turned, 2 failed, 0 skipped\n"), std::string::npos) << run.err;
  for (int k = 0; k < 12; ++k) {
    const std::string input = "in." + std::to_string(k) + ".png";
    EXPECT_TRUE(ReadFile(Path("out/in." + std::to_string(k) + ".tif")) == Single(input, {"30"})) << input;
  }
  struct stat file;
  // A failed input must not leave an empty or partial result behind.
  EXPECT_NE(stat(Path("out/damaged.tif").c_str(), &file), 0);
}

TEST_F(CliBatch, ResultsThatCollideOrReplaceAnInputAreRefusedBeforeAnyWork) {
  mkdir(Path("a").c_str(), 0777);
  mkdir(Path("b").c_str(), 0777);
  const fixtures::Image picture = fixtures::RandomImage(40, 30, 24, 1);
  Save(picture.get(), FIF_PNG, "a/x.png");
  Save(picture.get(), FIF_JPEG, "b/x.jpg");
  Save(picture.get(), FIF_PNG, "first.png");
  Save(picture.get(), FIF_TIFF, "same.tif");
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--out-dir=out", "first.png", "a/x.png", "b/x.jpg", "30"},
       "zem_rot: a/x.png: and b/x.jpg would both be written to out/x.tif; nothing was turned\n"},
      {{"--out-dir=.", "first.png", "same.tif", "30"},
       "zem_rot: same.tif: its result ./same.tif would replace the input same.tif; nothing was turned\n"},
      {{"--out-dir=a", "--format=png", "first.png", "a/x.png", "30"},
       "zem_rot: a/x.png: its result a/x.png would replace the input a/x.png; nothing was turned\n"},
  };
  // Every list begins with first.png, which has nothing wrong with it. A program that checked
  // names only as it went would already have turned it, and the three stat calls after the loop
  // would find the folder or the file.
  for (const auto& c : cases) {
    const Outcome run = Zem(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.line);
    EXPECT_EQ(run.out, "");
  }
  struct stat file;
  EXPECT_NE(stat(Path("out").c_str(), &file), 0) << "the folder was made";
  EXPECT_NE(stat(Path("first.tif").c_str(), &file), 0);
  EXPECT_NE(stat(Path("a/first.png").c_str(), &file), 0);
}

TEST_F(CliBatch, AKilledRunIsFinishedBySkippingWhatExists) {
  const fixtures::Image picture = fixtures::RandomImage(900, 700, 24, 9);
  Save(picture.get(), FIF_PNG, "p.png");
  std::string list;
  for (int k = 0; k < 60; ++k) {
    const std::string name = "p" + std::to_string(k) + ".png";
    // Sixty names for one file: the inputs cost a single encoding, and one expected result serves
    // for them all.
    link(Path("p.png").c_str(), Path(name).c_str());
    list += name + "\n";
  }
  WriteText("list", list);
  const std::string expected = Single("p.png", {"30"});
  const std::vector<std::string> args = {"--out-dir=out", "--threads=2", "--inputs-from=list", "30"};
  const pid_t run = Start(args);
  // Looks every 5 ms, up to 6000 times, or about 30 seconds, and stops once 5 of the 60 results
  // exist, so the kill falls while most of the work is still to do.
  for (int waited = 0; waited < 6000; ++waited) {
    struct stat file;
    int results = 0;
    for (int k = 0; k < 60; ++k) results += stat(Path("out/p" + std::to_string(k) + ".tif").c_str(), &file) == 0;
    if (results >= 5) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // SIGKILL cannot be caught, so the program gets no chance to tidy up. The process has not been
  // waited for yet, so its id cannot have passed to another.
  kill(run, SIGKILL);
  const Outcome killed = Wait(run);
  // Also shows that the run was still going: one that had already finished would report no signal.
  EXPECT_EQ(killed.signal, SIGKILL);
  const Outcome again = Zem(With({"--skip-existing"}, args));
  ASSERT_EQ(again.status, 0) << again.err;
  // The leading blank matters: without it "10 skipped" would match as well.
  EXPECT_EQ(again.err.find(" 0 skipped"), std::string::npos) << again.err;
  // A half-written file under a final name would have been skipped by the second run and would
  // differ here.
  for (int k = 0; k < 60; ++k) EXPECT_TRUE(ReadFile(Path("out/p" + std::to_string(k) + ".tif")) == expected) << k;
  const std::string others = "ls -A " + Path("out") + " | grep -v '^p[0-9]*\\.tif$' > " + Path("leftovers");
  // The shell returns the status of grep, which is 1 when no line is left over, the very outcome
  // wanted. So only -1, a command that could not be started, counts as an error, and the file is
  // what gets judged.
  ASSERT_NE(std::system(others.c_str()), -1);
  EXPECT_EQ(ReadFile(Path("leftovers")), "") << "temporary files left";
}

TEST_F(CliBatch, FourShardsThroughGnuParallelMakeTheWholeRun) {
  std::string list;
  // 23 does not divide by 4, so the shards cannot all be the same size and a name lost in the
  // remainder would show.
  for (const std::string& name : SavePictures(23)) list += name + "\n";
  WriteText("list", list);
  ASSERT_EQ(Zem({"--out-dir=whole", "--inputs-from=list", "--quiet", "30"}).status, 0);
  // parallel puts 1 to 4 in place of {}, giving --shard=1/4 to --shard=4/4, and stops everything
  // at the first shard that fails.
  const std::string command = "cd " + Path("") +
                              " && parallel --halt now,fail=1 '" ZEM_ROT_PATH
                              " --quiet --out-dir=shards --shard={}/4 --inputs-from=list 30 2>/dev/null' ::: 1 2 3 4";
  ASSERT_EQ(std::system(command.c_str()), 0) << "GNU parallel (Debian: parallel) runs the shards";
  const std::string compare = "diff -r " + Path("whole") + " " + Path("shards");
  // diff -r returns 0 only if both folders hold the same names with the same bytes, so a missing,
  // extra or different result fails.
  EXPECT_EQ(std::system(compare.c_str()), 0);
}

TEST_F(CliBatch, NamesFromAListAndABudgetOfOnePicture) {
  const std::vector<std::string> inputs = SavePictures(5);
  std::string names;
  // Built as a string of length 1, because appending the literal "\0" would stop at its first null
  // and add nothing.
  for (const std::string& name : inputs) names += name + std::string(1, '\0');
  RunLimits piped;
  piped.pipedInput = names;
  // The smallest picture has 90 x 60 = 5400 bytes of pixels, more than the 1K allowed, so a
  // picture over the budget must still be turned and not refused or waited on for ever.
  const Outcome run = Zem({"--out-dir=out", "--inputs-from=-", "--null", "--memory=1K", "--progress", "45"}, piped);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("zem_rot: 5 of 5 pictures done, 0 failed\n"), std::string::npos) << run.err;
  for (const std::string& input : inputs) {
    EXPECT_TRUE(ReadFile(Path("out/" + input.substr(0, input.rfind('.')) + ".tif")) == Single(input, {"45"})) << input;
  }
  const Outcome skipped = Zem(With({"--out-dir=out", "--skip-existing", "--shard=2/2"}, With(inputs, {"45"})));
  EXPECT_EQ(skipped.status, 0);
  // The second of two shards gets two of the five names, and both results are there from the run
  // before.
  EXPECT_EQ(skipped.err, "zem_rot: 0 turned, 0 failed, 2 skipped\n");
  // One input: its line as a run of one prints it.
  const Outcome one = Zem({"--out-dir=one", inputs[0], "45"});
  // No input name stands before the angle line here, unlike in a run over several pictures.
  EXPECT_EQ(one.out, "Using ZEM_RotateClassic, angle = 45.00\n");
}

}  // namespace
