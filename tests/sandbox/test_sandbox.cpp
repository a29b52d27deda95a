// The working process under its system call filter: a forbidden call kills
// it, and the run reports that like a crash of the image library, writing
// nothing; threads of its own and signals to itself remain allowed, in a run
// of one as in a run of many (whose workers install a filter made once). A sanitized build loosens the
// sandbox (process/sanitizer_allowances.h): each loosening is a test of its
// own there, named after it, which shows it in effect, and the calls it
// lets through are left out of the forbidden ones.
#include "process/sandbox.h"
#include "process/sanitizer_allowances.h"
#include "support/fixtures.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

void PrintTo(const SanitizerAllowance& allowance, std::ostream* out) { *out << allowance.name; }

namespace {

// What the worker does (see forbidden_call.cpp) to show each loosening. A
// system call among them is forbidden in a build that does not loosen it.
struct Probe {
  const char* allowance;  // its name in the list
  const char* call;       // ZEM_TEST_WORKER_CALL
  bool isCall;            // false for the memory cap, which is no call
};
const Probe kProbes[] = {
    {"read-only opens", "read-open", true},
    {"ptrace", "ptrace", true},
    {"process clones", "fork", true},
    {"signals to any process", "kill", true},
    {"resource limits and the kernel's name", "limits", true},
    {"no memory cap", "uncapped", false},
};

bool Loosened(const char* allowance) {
  for (const SanitizerAllowance& listed : SanitizerAllowances()) {
    if (std::strcmp(listed.name, allowance) == 0) return true;
  }
  return false;
}

using Sandbox = ProgramFolder;

TEST_F(Sandbox, ForbiddenCallsKillTheWorkerAndWriteNothing) {
  fixtures::Image image = fixtures::RandomImage(40, 30, 24, 41);
  Save(image.get(), FIF_PNG, "in.png");
  std::vector<std::string> calls = {"open", "exec", "socket", "abort"};
  for (const Probe& probe : kProbes) {
    if (probe.isCall && !Loosened(probe.allowance)) calls.push_back(probe.call);
  }
  const std::string many = "zem_rot: 0 turned, 1 failed, 0 skipped\n";
  for (const bool batch : {false, true}) {
    for (const std::string& call : calls) {
      SCOPED_TRACE(call + (batch ? " in a run of many" : ""));
      WriteText("rotated.tif", kPrevious);
      RunLimits limits;
      limits.environment = {{"ZEM_TEST_WORKER_CALL", call}};
      const Outcome run = Zem(batch ? std::vector<std::string>{"--out-dir=.", "in.png", "30"}
                                    : std::vector<std::string>{"in.png", "30"},
                              limits);
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(run.status, 1);
      // abort() signals the worker itself, which the filter allows.
      const std::string signal = call == "abort" ? "Aborted, SIGABRT" : "Bad system call, SIGSYS";
      EXPECT_EQ(run.err, "zem_rot: in.png: the image library crashed while reading it (" + signal +
                             "); the file is damaged, or made to attack image readers\n" + (batch ? many : ""));
      EXPECT_EQ(ReadFile(Path("rotated.tif")), kPrevious);
      EXPECT_EQ(Listing(), (std::vector<std::string>{"in.png", "rotated.tif"}));
    }
  }
}

TEST(SandboxFilter, APreparedFilterIsTheOneMadeForTheWorker) {
  // Pids that are also values the program compares elsewhere: system call
  // numbers (execve), flags (AT_EMPTY_PATH, CLONE_THREAD), TCGETS.
  const pid_t pids[] = {1, 59, 0x1000, 0x5401, 0x10000, 4194303, getpid()};
  std::vector<std::vector<sock_filter>> made;
  for (pid_t pid : pids) made.push_back(WorkerFilter(pid));
  ASSERT_TRUE(PrepareWorkerFilter());
  for (std::size_t k = 0; k < made.size(); ++k) {
    SCOPED_TRACE(pids[k]);
    const std::vector<sock_filter> prepared = WorkerFilter(pids[k]);
    ASSERT_FALSE(made[k].empty());
    ASSERT_EQ(prepared.size(), made[k].size());
    EXPECT_EQ(std::memcmp(prepared.data(), made[k].data(), made[k].size() * sizeof(sock_filter)), 0);
  }
  EXPECT_NE(std::memcmp(made[0].data(), made[1].data(), made[0].size() * sizeof(sock_filter)), 0)
      << "the pid is in the program";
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

class SanitizedBuildLoosens : public ProgramFolder, public ::testing::WithParamInterface<SanitizerAllowance> {};

TEST_P(SanitizedBuildLoosens, TheSandbox) {
  const SanitizerAllowance& allowance = GetParam();
  std::cout << "This build loosens the sandbox: " << allowance.name << " (" << allowance.why << ").\n";
  const Probe* probe = nullptr;
  for (const Probe& one : kProbes) {
    if (std::strcmp(one.allowance, allowance.name) == 0) probe = &one;
  }
  ASSERT_NE(probe, nullptr) << "no probe shows \"" << allowance.name << "\" in effect";
  fixtures::Image image = fixtures::RandomImage(40, 30, 24, 43);
  Save(image.get(), FIF_PNG, "in.png");
  RunLimits limits;
  limits.environment = {{"ZEM_TEST_WORKER_CALL", probe->call}};
  const Outcome run = Zem({"in.png", "30"}, limits);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(HasOutput());
}

std::string TestName(const ::testing::TestParamInfo<SanitizerAllowance>& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

// Empty, so no test, outside sanitized builds.
INSTANTIATE_TEST_SUITE_P(Sanitizer, SanitizedBuildLoosens, ::testing::ValuesIn(SanitizerAllowances()), TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SanitizedBuildLoosens);

}  // namespace
