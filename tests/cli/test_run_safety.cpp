// The program among other programs and users: signals, shared folders,
// names that could drive a terminal, standard output that fails, umasks and
// memory limits.
#include "support/fixtures.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using fixtures::Image;

namespace {

using RunSafety = ProgramFolder;

TEST_F(RunSafety, EveryTerminatingSignalLeavesTheOldOutputAndNoTemporaryFile) {
  Image image = fixtures::RandomImage(2000, 1500, 24, 11);
  Save(image.get(), FIF_BMP, "in.bmp");
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(Zem({"in.bmp", "30"}).status, 0);
  const auto whole = std::chrono::steady_clock::now() - begin;

  const int signals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                         SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPIPE};
  for (int signal : signals) {
    for (int percent : {20, 80}) {
      SCOPED_TRACE(::testing::Message() << strsignal(signal) << " at " << percent << "% of a run");
      WriteText("rotated.tif", kPrevious);
      const pid_t run = Start({"in.bmp", "30"});
      std::this_thread::sleep_for(whole * percent / 100);
      kill(run, signal);
      const Outcome ended = Wait(run);
      if (ReadFile(Path("rotated.tif")) != kPrevious) continue;  // the run was already over
      if (signal == SIGPIPE && percent == 20 && ended.signal == SIGPIPE) {
        // On a loaded machine the signal can come before the supervisor has
        // taken the signals over; it then ends the run as it ends any program.
        EXPECT_EQ(ended.err, "");
      } else if (signal == SIGPIPE) {
        EXPECT_EQ(ended.status, 1);
        EXPECT_EQ(CountLines(ended.err), 1) << ended.err;
      } else {
        EXPECT_EQ(ended.signal, signal) << "status " << ended.status << ": " << ended.err;
        EXPECT_EQ(ended.err, "");
      }
      EXPECT_EQ(Listing(), (std::vector<std::string>{"in.bmp", "rotated.tif"}));
    }
  }
}

TEST_F(RunSafety, IgnoredHangupStaysIgnored) {
  Image image = fixtures::RandomImage(2000, 1500, 24, 12);
  Save(image.get(), FIF_BMP, "in.bmp");
  WriteText("rotated.tif", kPrevious);
  RunLimits limits;
  limits.ignoredSignals = {SIGHUP};
  const pid_t run = Start({"in.bmp", "30"}, limits);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(run, SIGHUP);
  const Outcome ended = Wait(run);
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_NE(ReadFile(Path("rotated.tif")), kPrevious);
}

TEST_F(RunSafety, FailedStandardOutputIsAnError) {
  Image image = fixtures::RandomImage(30, 20, 24, 13);
  Save(image.get(), FIF_PNG, "in.png");
  WriteText("rotated.tif", kPrevious);
  RunLimits full;
  full.standardOutput = "/dev/full";
  RunLimits closed;
  closed.closedPipeOutput = true;
  const std::vector<std::pair<std::vector<std::string>, RunLimits>> runs = {
      {{"--help"}, full}, {{"--version"}, full}, {{"in.png", "30"}, full}, {{"in.png", "30"}, closed}};
  for (const auto& [args, limits] : runs) {
    SCOPED_TRACE(args[0] + (limits.closedPipeOutput ? " into a closed pipe" : " into /dev/full"));
    const Outcome run = Zem(args, limits);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    EXPECT_EQ(run.err.rfind("zem_rot: standard output: cannot write: ", 0), 0u) << run.err;
    EXPECT_EQ(ReadFile(Path("rotated.tif")), kPrevious);
  }
  EXPECT_EQ(Listing(), (std::vector<std::string>{"in.png", "rotated.tif"}));
}

TEST_F(RunSafety, NamesAreShownEscaped) {
  const std::pair<std::string, std::string> names[] = {
      {"new\nline.png", "$'new\\nline.png'"},
      {"\x1b]0;owned\x07\x1b[2J.png", "$'\\e]0;owned\\x07\\e[2J.png'"},
      {"it's\t.png", "$'it\\'s\\t.png'"},
      {"caf\xc3\xa9 \xe2\x80\x94 ok.png", "caf\xc3\xa9 \xe2\x80\x94 ok.png"},
      {"c1-\xc2\x9b"
       "31m.png",
       "$'c1-\\xC2\\x9B31m.png'"},
  };
  for (const auto& [name, shown] : names) {
    const Outcome run = Zem({name, "30"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zem_rot: " + shown + ": cannot open the file: No such file or directory\n");
  }
  // Such a name is still a good input.
  Image image = fixtures::RandomImage(12, 9, 24, 14);
  Save(image.get(), FIF_PNG, "new\nline.png");
  const Outcome run = Zem({"new\nline.png", "30"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

TEST_F(RunSafety, RestrictiveUmaskStillWritesTheResult) {
  Image image = fixtures::RandomImage(30, 20, 24, 15);
  Save(image.get(), FIF_PNG, "in.png");
  for (int mask : {0222, 0277}) {
    SCOPED_TRACE(mask);
    unlink(Path("rotated.tif").c_str());
    RunLimits limits;
    limits.umask = mask;
    const Outcome run = Zem({"in.png", "30"}, limits);
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat info;
    ASSERT_EQ(stat(Path("rotated.tif").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, unsigned(0666 & ~mask));
    Image result(FreeImage_Load(FIF_TIFF, Path("rotated.tif").c_str(), 0));
    EXPECT_TRUE(result);
  }
  EXPECT_EQ(Listing(), (std::vector<std::string>{"in.png", "rotated.tif"}));
}

TEST_F(RunSafety, WriteProtectedOutputIsRefused) {
  Image image = fixtures::RandomImage(30, 20, 24, 16);
  Save(image.get(), FIF_PNG, "in.png");
  WriteText("rotated.tif", kPrevious);
  chmod(Path("rotated.tif").c_str(), 0444);
  RunLimits limits;
  if (geteuid() == 0) {  // root may write anything: the refusal is for a user
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(chown(Path("rotated.tif").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    chmod(folder_.c_str(), 0777);
    limits.asOtherUser = true;
  }
  const Outcome run = Zem({"in.png", "30"}, limits);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(CountLines(run.err), 1) << run.err;
  EXPECT_EQ(run.err.rfind("zem_rot: rotated.tif: is write-protected", 0), 0u) << run.err;
  EXPECT_EQ(ReadFile(Path("rotated.tif")), kPrevious);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"in.png", "rotated.tif"}));
}

// The attacker of a shared folder: owns it (so the sticky bit does not
// protect other users' names from it) and, for as long as the file `stop`
// is absent, swaps every hidden name that appears for a symbolic link to
// the file `target`.
// `folderAndTarget` is "<folder>|<target>".
void SwapTemporaryNamesForLinks(const std::string& folderAndTarget) {
  const std::size_t bar = folderAndTarget.find('|');
  const std::string folder = folderAndTarget.substr(0, bar), target = folderAndTarget.substr(bar + 1);
  const std::string stop = target + ".stop";
  while (access(stop.c_str(), F_OK) != 0) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name[0] != '.' || name == "." || name == "..") continue;
      const std::string path = folder + "/" + name;
      struct stat info;
      if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) continue;
      if (unlink(path.c_str()) == 0) symlink(target.c_str(), path.c_str());
    }
    closedir(dir);
  }
}

TEST_F(RunSafety, SymbolicLinkRaceInASharedFolderWritesNothingThroughTheLink) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as two users";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const std::string target = captures_ + "/precious";
  std::FILE* file = std::fopen(target.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("root's own file", file);
  std::fclose(file);
  chmod(target.c_str(), 0666);  // writable through a link by whoever follows it
  Image image = fixtures::RandomImage(1200, 900, 24, 17);
  Save(image.get(), FIF_BMP, "in.bmp");
  ASSERT_EQ(chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  chmod(folder_.c_str(), 01777);

  const pid_t attacker = StartAsNobody(SwapTemporaryNamesForLinks, folder_ + "|" + target);
  int lastStatus = -1;
  for (int k = 0; k < 5; ++k) {
    const Outcome run = Zem({"in.bmp", "30"});
    EXPECT_EQ(run.signal, 0);
    // Swapping the name under which the result is renamed into place is
    // possible for the folder's owner; it is noticed, and writes nothing.
    EXPECT_TRUE(run.status == 0 || run.err.find("was replaced by another program") != std::string::npos) << run.err;
    lastStatus = run.status;
  }
  std::FILE* stop = std::fopen((target + ".stop").c_str(), "w");
  if (stop) std::fclose(stop);
  Wait(attacker);
  EXPECT_EQ(ReadFile(target), "root's own file");
  if (lastStatus == 0) {
    struct stat info;
    ASSERT_EQ(lstat(Path("rotated.tif").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
  }
  EXPECT_EQ(chown(folder_.c_str(), 0, 0), 0);
}

// A picture that needs more memory than the run may have is reported as
// such, with the size, not blamed on the file.
TEST_F(RunSafety, MemoryLimitBelowThePictureSaysSo) {
#ifdef ZEM_TESTS_SANITIZED
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  Image image = fixtures::Filled(10000, 10000, 24, 255);  // 300 MB of pixels, a small PNG
  Save(image.get(), FIF_PNG, "big.png");
  image.reset();
  WriteText("rotated.tif", kPrevious);
  RunLimits limits;
  limits.memoryLimit = 200ll << 20;
  const Outcome run = Zem({"big.png", "30"}, limits);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(CountLines(run.err), 1) << run.err;
  EXPECT_NE(run.err.find("10000 x 10000 pixels"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("MB of memory, more than the 200 MB"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(Path("rotated.tif")), kPrevious);

  // Loaded, but too big to turn whole under the limit, as a format the
  // library writes needs it.
  // 103 MB; turned by 45 degrees, the shears' one image of 8486 x 8486 pixels (206 MB).
  Image square = fixtures::Filled(6000, 6000, 24, 255);
  Save(square.get(), FIF_PNG, "square.png");
  square.reset();
  limits.memoryLimit = 300ll << 20;
  WriteText("turned.png", kPrevious);
  const Outcome turned = Zem({"square.png", "45", "-o", "turned.png"}, limits);
  EXPECT_EQ(turned.status, 1);
  EXPECT_EQ(CountLines(turned.err), 1) << turned.err;
  // The shears' image, and a few hundred KB for each thread.
  const std::size_t about = turned.err.find("picture needs about ");
  ASSERT_NE(about, std::string::npos) << turned.err;
  const int megabytes = std::atoi(turned.err.c_str() + about + std::strlen("picture needs about "));
  EXPECT_GE(megabytes, 207) << turned.err;
  EXPECT_LE(megabytes, 240) << turned.err;
  EXPECT_NE(turned.err.find(" MB of memory at this angle besides the picture itself"), std::string::npos) << turned.err;
  EXPECT_EQ(ReadFile(Path("turned.png")), kPrevious);

  // A TIFF is written as the turn makes it, a run of rows at a time: the
  // same turn fits.
  const Outcome streamed = Zem({"square.png", "45", "--threads", "2"}, limits);
  EXPECT_EQ(streamed.status, 0) << streamed.err;
  EXPECT_NE(ReadFile(Path("rotated.tif")), kPrevious);
}

// Under a tight address-space limit a photo-sized turn, on as many threads
// as asked, either fits or fails with one line that names memory: threads
// that cannot start leave their work to the others, never failing the run.
TEST_F(RunSafety, TightMemoryLimitEndsInTheResultOrInMemory) {
#ifdef ZEM_TESTS_SANITIZED
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  Image image = fixtures::Filled(6000, 4000, 24, 200);  // 72 MB of pixels, a small PNG
  Save(image.get(), FIF_PNG, "photo.png");
  image.reset();
  RunLimits limits;
  limits.memoryLimit = 200000ll << 10;  // ulimit -v 200000
  for (const char* output : {"rotated.tif", "turned.png"}) {
    for (const char* threads : {"1", "16"}) {
      SCOPED_TRACE(std::string(output) + ", threads " + threads);
      const Outcome run = Zem({"photo.png", "30", "-o", output, "--threads", threads}, limits);
      EXPECT_EQ(run.signal, 0);
      if (run.status == 0) {
        EXPECT_EQ(unlink(Path(output).c_str()), 0);
        continue;
      }
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(CountLines(run.err), 1) << run.err;
      EXPECT_NE(run.err.find("memory"), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find("thread"), std::string::npos) << run.err;
      EXPECT_EQ(Listing(), std::vector<std::string>{"photo.png"});
    }
  }
}

}  // namespace
