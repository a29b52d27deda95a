// The program's own ways in and out under pressure: a signal while the
// result waits for room in a pipe, standard input past its caps, output
// names at the longest a folder takes, and a worker stopped from outside.
#include "support/fixtures.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using fixtures::Image;

namespace {

using StreamsAndStops = ProgramFolder;

// Whether `run` has ended, without collecting it.
bool HasEnded(pid_t run) {
  siginfo_t info{};
  return waitid(P_PID, id_t(run), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == run;
}

// The working process of `run`: its child that runs the same program (a
// pipe's reader may be another), or 0 when there is none.
pid_t WorkerOf(pid_t run) {
  const std::string proc = "/proc/" + std::to_string(run);
  const std::string program = ReadFile(proc + "/comm");
  std::istringstream children(ReadFile(proc + "/task/" + std::to_string(run) + "/children"));
  for (pid_t child; children >> child;) {
    if (ReadFile("/proc/" + std::to_string(child) + "/comm") == program) return child;
  }
  return 0;
}

// The size of the first file that process `pid` has open for writing under
// `folder` with no name left (the unnamed result), or -1.
long long UnnamedOutputBytes(pid_t pid, const std::string& folder) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(fds.c_str());
  if (!dir) return -1;
  long long bytes = -1;
  while (dirent* entry = readdir(dir)) {
    char target[4096];
    const std::string link = fds + "/" + entry->d_name;
    const ssize_t got = readlink(link.c_str(), target, sizeof target - 1);
    if (got <= 0) continue;
    const std::string to(target, std::size_t(got));
    struct stat info;
    if (to.rfind(folder + "/", 0) == 0 && to.find("(deleted)") != std::string::npos && stat(link.c_str(), &info) == 0) {
      bytes = info.st_size;
    }
  }
  closedir(dir);
  return bytes;
}

struct Outcomes : Outcome {
  bool ended;  // by itself, within the time given
};

class StreamsAndStopsRun : public StreamsAndStops {
 protected:
  // Waits up to `seconds` for `run` to end; a run still going then is
  // killed.
  Outcomes Finish(pid_t run, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!HasEnded(run) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const bool ended = HasEnded(run);
    if (!ended) kill(run, SIGKILL);
    return {Wait(run), ended};
  }
};

TEST_F(StreamsAndStopsRun, TerminatingSignalEndsACopyStalledOnAFullPipe) {
  Image image = fixtures::RandomImage(900, 700, 24, 31);  // a TIFF far larger than a pipe holds
  Save(image.get(), FIF_BMP, "in.bmp");
  RunLimits stalled;
  stalled.stalledPipeOutput = true;
  const pid_t run = Start({"-o", "-", "in.bmp", "30"}, stalled);
  // Once the worker has ended, the supervisor is left copying, the pipe full.
  for (int k = 0; k < 500 && (k < 5 || WorkerOf(run) != 0); ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(run, SIGTERM);
  const Outcomes ended = Finish(run, 5);
  EXPECT_TRUE(ended.ended) << "the run went on after SIGTERM";
  EXPECT_EQ(ended.signal, SIGTERM) << "status " << ended.status << ": " << ended.err;
  EXPECT_EQ(Listing(), (std::vector<std::string>{"in.bmp"}));
}

TEST_F(StreamsAndStopsRun, StandardInputPastItsCapsIsOneLine) {
  Image image = fixtures::RandomImage(300, 200, 24, 32);
  Save(image.get(), FIF_BMP, "in.bmp");
  const std::string picture = ReadFile(Path("in.bmp"));  // about 180 KB
  WriteText("rotated.tif", kPrevious);
  struct Case {
    const char* what;
    RunLimits limits;
    const char* says;
  };
  RunLimits fileSize;
  fileSize.fileSizeLimit = 100 << 10;
  RunLimits capped;
  capped.environment = {{"ZEM_ROT_STDIN_LIMIT", "100K"}};
  RunLimits nonsense;
  nonsense.environment = {{"ZEM_ROT_STDIN_LIMIT", "lots"}};
  const Case cases[] = {
      {"past the file-size limit", fileSize, "zem_rot: standard input: holds more than the file-size limit"},
      {"past the cap", capped, "zem_rot: standard input: holds more than 102400 bytes, the most taken"},
      {"a cap that is no size", nonsense, "zem_rot: ZEM_ROT_STDIN_LIMIT: give the most bytes"},
  };
  for (Case one : cases) {
    SCOPED_TRACE(one.what);
    one.limits.pipedInput = picture;
    const Outcome run = Zem({"-", "30"}, one.limits);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    EXPECT_EQ(run.err.rfind(one.says, 0), 0u) << run.err;
    EXPECT_EQ(ReadFile(Path("rotated.tif")), kPrevious);
  }
  RunLimits enough;
  enough.pipedInput = picture;
  enough.environment = {{"ZEM_ROT_STDIN_LIMIT", "1M"}};
  const Outcome run = Zem({"-", "30"}, enough);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Listing(), (std::vector<std::string>{"in.bmp", "rotated.tif"}));
}

TEST_F(StreamsAndStopsRun, LongestOutputNameIsReplacedAgainAndAgain) {
  Image image = fixtures::RandomImage(20, 10, 24, 33);
  Save(image.get(), FIF_PNG, "in.png");
  for (const std::string& name :
       {std::string(251, 'n') + ".tif", std::string(247, 'n') + "\xc3\xa9.tif", std::string(255, 'n')}) {
    SCOPED_TRACE(name.size());
    const bool tiff = name.size() > 4 && name.compare(name.size() - 4, 4, ".tif") == 0;
    for (int time = 0; time < 3; ++time) {
      const Outcome run = Zem({"-o", name, "in.png", "30"});
      if (!tiff) {  // no extension: the run says so, and leaves nothing
        EXPECT_EQ(run.status, 1);
        break;
      }
      EXPECT_EQ(run.status, 0) << "run " << time + 1 << ": " << run.err;
    }
    if (tiff) { EXPECT_EQ(Listing(), (std::vector<std::string>{"in.png", name})); }
    unlink(Path(name).c_str());
  }
  EXPECT_EQ(Listing(), (std::vector<std::string>{"in.png"}));
}

// Stopped by a signal, or held by a debugger, once its result has its first
// bytes.
TEST_F(StreamsAndStopsRun, WorkerHeldStoppedWhileWritingEndsTheRun) {
  Image image = fixtures::RandomImage(3000, 2000, 24, 34);
  Save(image.get(), FIF_BMP, "in.bmp");
  image.reset();
  for (bool traced : {false, true}) {
    SCOPED_TRACE(traced ? "held by a debugger" : "stopped by SIGSTOP");
    WriteText("rotated.tif", kPrevious);
    const pid_t run = Start({"in.bmp", "30"});
    pid_t worker = 0;
    bool held = false;
    for (int k = 0; k < 2000 && !held; ++k) {
      if (worker == 0) worker = WorkerOf(run);
      if (worker != 0 && UnnamedOutputBytes(worker, folder_) > 0) {
        held = traced ? ptrace(PTRACE_SEIZE, worker, nullptr, nullptr) == 0 &&
                            ptrace(PTRACE_INTERRUPT, worker, nullptr, nullptr) == 0
                      : kill(worker, SIGSTOP) == 0;
      }
      if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(held) << "the worker was not seen writing";
    // A debugger hears of its end first, and must collect it for the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (!HasEnded(run) && std::chrono::steady_clock::now() < deadline) {
      if (traced) waitpid(worker, nullptr, __WALL | WNOHANG);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const Outcomes ended = Finish(run, 0);
    EXPECT_TRUE(ended.ended) << "the run waited on a held worker";
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(CountLines(ended.err), 1) << ended.err;
    EXPECT_EQ(ended.err.rfind("zem_rot: rotated.tif: stopped: the working process was held stopped", 0), 0u)
        << ended.err;
    EXPECT_EQ(ReadFile(Path("rotated.tif")), kPrevious);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"in.bmp", "rotated.tif"}));
  }
}

}  // namespace
