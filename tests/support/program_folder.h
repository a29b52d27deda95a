// Runs the zem_rot program as a real process in a fresh folder of its own.
#ifndef ZEM_TESTS_PROGRAM_FOLDER_H
#define ZEM_TESTS_PROGRAM_FOLDER_H

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

// AddressSanitizer builds, which cannot run under an address-space limit
// and whose allocator absorbs some heap damage that would crash a plain run.
#if defined(__SANITIZE_ADDRESS__)
#define ZEM_TESTS_SANITIZED 1
#endif

// What the tests put in rotated.tif to see whether a run replaced it.
const char kPrevious[] = "the previous rotated.tif";

struct Outcome {
  int status;  // the exit status, or -1 when a signal ended the run
  int signal;  // the signal that ended it, or 0
  std::string out, err;
};

struct RunLimits {
  long long fileSizeLimit = -1;                                  // bytes, RLIMIT_FSIZE; -1 for none
  long long memoryLimit = -1;                                    // bytes, RLIMIT_AS (ulimit -v); -1 for none
  bool asOtherUser = false;                                      // as root, run as "nobody" so folder rights apply
  int umask = -1;                                                // the run's umask; -1 for the test's own
  std::vector<int> ignoredSignals;                               // ignored when the program starts (as nohup does)
  std::vector<std::pair<std::string, std::string>> environment;  // variables added
  std::string standardOutput;      // a file to open as standard output instead of the capture
  bool closedPipeOutput = false;   // standard output a pipe that nobody reads any more
  bool stalledPipeOutput = false;  // standard output a pipe held open but never read
  std::string pipedInput;          // bytes that standard input, a pipe, carries (empty: the test's own)
};

std::string ReadFile(const std::string& path);
int CountLines(const std::string& text);

class ProgramFolder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  // Runs zem_rot with `args` in the folder and waits for it. A run that
  // takes over a minute is killed (and reported as a signal).
  Outcome Zem(const std::vector<std::string>& args, const RunLimits& limits = RunLimits());
  pid_t Start(const std::vector<std::string>& args, const RunLimits& limits = RunLimits());
  Outcome Wait(pid_t child);

  // Runs `body` in a forked process as the user "nobody"; returns its pid.
  // The caller must be root.
  static pid_t StartAsNobody(void (*body)(const std::string&), const std::string& argument);

  // The names in the folder, sorted.
  std::vector<std::string> Listing() const;
  bool HasOutput() const;
  void Save(FIBITMAP* image, FREE_IMAGE_FORMAT fif, const std::string& name);
  void WriteText(const std::string& name, const std::string& text);

  std::string folder_;
  std::string captures_;  // standard output and error of runs, kept apart
};

#endif
