// The number of threads a run uses: chosen by --threads or ZEM_ROT_THREADS,
// and never changing a byte of the result.
#include "support/fixtures.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the program on one picture under different thread counts, given as an option or through the
// environment, and compares the files written byte for byte. A count that cannot be used must end
// the run with a message and no output.
class CliThreads : public ProgramFolder {};

TEST_F(CliThreads, EveryThreadCountWritesTheSameFile) {
  fixtures::Image picture = fixtures::RandomImage(700, 300, 24, 3);
  Save(picture.get(), FIF_PNG, "in.png");
  std::string first;
  const std::vector<std::vector<std::string>> runs = {
      {"--threads", "1", "in.png", "30"}, {"--threads", "3", "in.png", "30"}, {"--threads=16", "in.png", "30"}};
  for (const auto& args : runs) {
    const Outcome outcome = Zem(args);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string written = ReadFile(Path("rotated.tif"));
    // The one-thread file, written first, is what the later runs and the environment run are held
    // to.
    if (first.empty()) first = written;
    EXPECT_EQ(written, first) << args[0] << " " << args[1];
  }
  RunLimits fromEnvironment;
  fromEnvironment.environment = {{"ZEM_ROT_THREADS", "5"}};
  ASSERT_EQ(Zem({"in.png", "30"}, fromEnvironment).status, 0);
  EXPECT_EQ(ReadFile(Path("rotated.tif")), first);
}

TEST_F(CliThreads, ABadCountIsRefusedBeforeAnythingIsRead) {
  RunLimits limits;
  limits.environment = {{"ZEM_ROT_THREADS", "many"}};
  // missing.png is never made, so a complaint about the variable, not the file, shows that the
  // count is checked first.
  const Outcome fromEnvironment = Zem({"missing.png", "30"}, limits);
  EXPECT_EQ(fromEnvironment.status, 1);
  EXPECT_NE(fromEnvironment.err.find("ZEM_ROT_THREADS"), std::string::npos) << fromEnvironment.err;
  EXPECT_EQ(CountLines(fromEnvironment.err), 1) << fromEnvironment.err;
  const Outcome fromOption = Zem({"--threads", "0", "missing.png", "30"});
  // A bad option is a usage error, 255, where the bad variable gave 1.
  EXPECT_EQ(fromOption.status, 255);
  EXPECT_NE(fromOption.err.find("threads"), std::string::npos) << fromOption.err;
  EXPECT_FALSE(HasOutput());
}

}  // namespace
