// The working process under its system call filter: a forbidden call kills
// it, and the run reports that like a crash of the image library, writing
// nothing; threads of its own remain allowed.
#include "support/fixtures.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Sandbox = ProgramFolder;

TEST_F(Sandbox, ForbiddenCallsKillTheWorkerAndWriteNothing) {
  fixtures::Image image = fixtures::RandomImage(40, 30, 24, 41);
  Save(image.get(), FIF_PNG, "in.png");
  std::vector<std::string> calls = {"open", "exec", "socket"};
#ifndef ZEM_TESTS_SANITIZED
  // AddressSanitizer's leak check traces the process's threads from a
  // process of its own, and signals them.
  for (const char* call : {"ptrace", "fork", "kill"}) calls.push_back(call);
#endif
  for (const std::string& call : calls) {
    SCOPED_TRACE(call);
    WriteText("rotated.tif", kPrevious);
    RunLimits limits;
    limits.environment = {{"ZEM_TEST_WORKER_CALL", call}};
    const Outcome run = Zem({"in.png", "30"}, limits);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "zem_rot: in.png: the image library crashed while reading it (Bad system call, SIGSYS); the file is "
              "damaged, or made to attack image readers\n");
    EXPECT_EQ(ReadFile(Path("rotated.tif")), kPrevious);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"in.png", "rotated.tif"}));
  }
}

TEST_F(Sandbox, ThreadsOfTheWorkerAreAllowed) {
  fixtures::Image image = fixtures::RandomImage(40, 30, 24, 42);
  Save(image.get(), FIF_PNG, "in.png");
  RunLimits limits;
  limits.environment = {{"ZEM_TEST_WORKER_CALL", "thread"}};
  const Outcome run = Zem({"in.png", "30"}, limits);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(HasOutput());
}

}  // namespace
