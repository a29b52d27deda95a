#include "process/supervisor.h"

#include "files/input_file.h"
#include "files/output_file.h"
#include "job/picture_job.h"
#include "job/memory_shortfall.h"
#include "job/progress.h"
#include "text/report.h"
#include "process/run_limits.h"
#include "process/sandbox.h"
#include "process/worker_state.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

const int kTerminatingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                                   SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPIPE};

bool IsIgnored(int signal) {
  struct sigaction action;
  return sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

// What the supervisor waits for: the terminating signals that were not
// ignored at the start, the worker's end, and a continue after a stop.
sigset_t WatchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kTerminatingSignals) {
    if (!IsIgnored(signal)) sigaddset(&set, signal);
  }
  sigaddset(&set, SIGCHLD);
  sigaddset(&set, SIGCONT);
  return set;
}

// Ends this process by `signal`, as if it had never been caught, without
// leaving a core file for the signals whose default makes one.
[[noreturn]] void DieOf(int signal) {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  std::signal(signal, SIG_DFL);
  raise(signal);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  _exit(128 + signal);
}

std::string SignalText(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  std::string text = strsignal(signal);
  if (abbreviation) text += std::string(", SIG") + abbreviation;
  return text;
}

// Memory the two processes share; it outlives a crash of the worker.
Progress* MakeSharedProgress() {
  void* page = mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return page == MAP_FAILED ? nullptr : new (page) Progress;
}

// The worker's standard error is kept in memory, to be passed on only when
// it ends normally ("malloc(): corrupted top size" is not for the user).
int MakeErrorCapture() { return memfd_create("zem_rot worker errors", MFD_CLOEXEC); }

void PassOn(int capture) {
  if (capture < 0) return;
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t got = pread(capture, buffer, sizeof buffer, at);
    if (got <= 0) break;
    if (write(STDERR_FILENO, buffer, size_t(got)) < 0) break;
    at += got;
  }
}

[[noreturn]] void BecomeWorker(const PictureJob& job, Progress& progress, pid_t supervisor, int capture) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the supervisor
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);  // code run from a hostile file gains no privileges by exec
  if (getppid() != supervisor) _exit(kStatusFailed);
  if (capture >= 0) dup2(capture, STDERR_FILENO);
  // A closed pipe and a file-size limit become write errors; the processor
  // time limit ends the worker; the other terminating signals stay blocked,
  // for the supervisor to act on.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  sigset_t own;
  sigemptyset(&own);
  for (int signal : {SIGPIPE, SIGXFSZ, SIGXCPU}) sigaddset(&own, signal);
  sigprocmask(SIG_UNBLOCK, &own, nullptr);
  LimitWorkingProcess();
  progress.memoryLimit = MemoryLimitBytes();
  PrepareMemoryShortfall();
  std::string reason;
  if (!ConfineWorker(reason)) {
    ReportFailure(job.inputName, reason);
    std::fflush(stderr);
    progress.status = kStatusFailed;
    std::exit(kStatusFailed);
  }

  const int status = RunPictureJob(job, progress);
  std::fflush(stderr);
  progress.status = status;
  std::exit(status);
}

struct Ending {
  enum Kind { kExited, kSignalled, kTimedOut, kInterrupted, kHeldStopped } kind;
  int code;      // exit status, or signal number
  double bound;  // for kTimedOut: the reading bound in seconds
};

class ReadingClock {
 public:
  ReadingClock(std::uint64_t fileBytes, bool fixed, double fixedSeconds)
      : fileBytes_(fileBytes), fixed_(fixed), fixedSeconds_(fixedSeconds) { Restart(); }
  void Restart() { start_ = std::chrono::steady_clock::now(); }
  // The bound in seconds for what the worker has declared so far; 0 for none.
  double Bound(const Progress& progress) const {
    if (fixed_) return fixedSeconds_;
    return ReadingBoundSeconds(fileBytes_, progress.declaredPixels, progress.pages);
  }
  double Elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::uint64_t fileBytes_;
  bool fixed_;
  double fixedSeconds_;
  std::chrono::steady_clock::time_point start_;
};

Ending StopWorker(pid_t worker, Ending ending) {
  kill(worker, SIGKILL);
  waitpid(worker, nullptr, 0);
  return ending;
}

// How often the supervisor looks whether the worker is held stopped, in
// milliseconds.
const int kStopCheckMilliseconds = 500;

// Waits for the worker to end, for a terminating signal, for reading to
// outlast its bound, or for the worker to stay stopped from outside for
// longer than kHeldStoppedSeconds, whichever comes first.
Ending Watch(pid_t worker, int signals, const Progress& progress, ReadingClock& clock) {
  StoppedClock stopped;
  for (;;) {
    int timeout = kStopCheckMilliseconds;
    const double bound = progress.stage <= Progress::kReading ? clock.Bound(progress) : 0;
    if (bound > 0) {
      const double remaining = bound - clock.Elapsed();
      if (remaining <= 0) return StopWorker(worker, {Ending::kTimedOut, 0, bound});
      timeout = std::min(timeout, int(std::ceil(remaining * 1000)));
    }
    stopped.Note(IsStopped(worker));
    if (stopped.Seconds() > kHeldStoppedSeconds) return StopWorker(worker, {Ending::kHeldStopped, 0, 0});
    pollfd ready{signals, POLLIN, 0};
    poll(&ready, 1, timeout);
    signalfd_siginfo info;
    while (read(signals, &info, sizeof info) == ssize_t(sizeof info)) {
      const int signal = int(info.ssi_signo);
      if (signal == SIGCONT) {
        clock.Restart();  // time spent stopped is not reading time
        stopped.Restart();
      } else if (signal != SIGCHLD) {
        return StopWorker(worker, {Ending::kInterrupted, signal, 0});
      }
    }
    int status = 0;
    if (waitpid(worker, &status, WNOHANG) == worker) {
      if (WIFEXITED(status)) return {Ending::kExited, WEXITSTATUS(status), 0};
      return {Ending::kSignalled, WTERMSIG(status), 0};
    }
  }
}

// The line for a worker that ended otherwise than by its own choice. What
// it printed on standard error is dropped: a crashing library's own words
// would break the one-line promise.
int ReportAbnormalEnd(const Ending& ending, const Progress& progress, const RunRequest& request) {
  const std::string what = ending.kind == Ending::kSignalled
                               ? SignalText(ending.code)
                               : "it ended the program with status " + std::to_string(ending.code);
  const int stage = progress.stage;
  if (stage <= Progress::kReading) {
    const std::string shortfall = progress.declared ? MemoryShortfall(progress.picture, progress.memoryLimit) : "";
    if (!shortfall.empty()) return ReportFailure(request.inputName, shortfall);
    if (ending.kind == Ending::kSignalled && ending.code == SIGXCPU) {
      return ReportFailure(request.inputName, "stopped: the processor time limit (ulimit -t) ran out while reading it");
    }
    if (ending.kind == Ending::kSignalled && ending.code == SIGKILL) {
      return ReportFailure(request.inputName, "reading it was stopped by SIGKILL (out of memory?)");
    }
    return ReportFailure(request.inputName, "the image library crashed while reading it (" + what +
                                                "); the file is damaged, or made to attack image readers");
  }
  if (stage == Progress::kWriting) {
    return ReportFailure(request.outputName, "the image library crashed while writing it (" + what + ")");
  }
  // Memory that a decoder damaged may give way only later.
  return ReportFailure(request.inputName, "the run crashed after reading it (" + what +
                                              "); a damaged or hostile file may have thrown the image library off");
}

std::string WholeSeconds(double seconds) { return std::to_string((long long)std::lround(seconds)); }

// Turns `ending` into an interruption when a terminating signal is pending.
bool TakePendingSignal(int signals, Ending& ending) {
  signalfd_siginfo info;
  while (read(signals, &info, sizeof info) == ssize_t(sizeof info)) {
    const int signal = int(info.ssi_signo);
    if (signal != SIGCHLD && signal != SIGCONT) {
      ending = {Ending::kInterrupted, signal, 0};
      return true;
    }
  }
  return false;
}

int Interrupted(int signal, OutputFile& output) {
  output.Discard();
  if (signal == SIGPIPE) {
    return ReportFailure(kStandardOutput, "the pipe was closed (SIGPIPE); nothing was written");
  }
  DieOf(signal);
}

// Gives the result its name, or copies it to standard output; a terminating
// signal that comes while the copy waits for room ends the run.
int Deliver(const RunRequest& request, OutputFile& output, int signals) {
  std::string reason;
  output.StopWhenReadable(signals);
  while (!output.Commit(reason)) {
    if (!output.Stopped()) return ReportFailure(request.outputName, reason);
    Ending ending{};
    if (TakePendingSignal(signals, ending)) return Interrupted(ending.code, output);
  }
  return 0;
}

int Conclude(const Ending& ending, const Progress& progress, const RunRequest& request, OutputFile& output,
             int capture, int signals) {
  switch (ending.kind) {
    case Ending::kInterrupted:
      return Interrupted(ending.code, output);
    case Ending::kTimedOut:
      output.Discard();
      return ReportFailure(request.inputName,
                           "stopped: reading took longer than " + WholeSeconds(ending.bound) +
                               " s; if the file is sound but slow to read, allow more with " +
                               kReadTimeoutVariable + "=<seconds>");
    case Ending::kHeldStopped:
      output.Discard();
      return ReportFailure(progress.stage == Progress::kWriting ? request.outputName : request.inputName,
                           "stopped: the working process was held stopped from outside (a stop signal or a "
                           "debugger) for over " + WholeSeconds(kHeldStoppedSeconds) + " s; nothing was written");
    case Ending::kExited:
      if (ending.code == progress.status) {
        PassOn(capture);
        if (ending.code != 0 || output.Descriptor() < 0) return ending.code;
        return Deliver(request, output, signals);
      }
      if (progress.status >= 0) {
        // The job was done, but the worker's exit failed (a leak report
        // under a sanitizer, say): its words are for whoever mends it.
        output.Discard();
        PassOn(capture);
        return ReportFailure(request.inputName, "the working process failed as it ended (status " +
                                                    std::to_string(ending.code) + "); please report this");
      }
      break;
    case Ending::kSignalled:
      break;
  }
  output.Discard();
  return ReportAbnormalEnd(ending, progress, request);
}

}  // namespace

int RunSupervised(const RunRequest& request) {
  std::string reason;
  std::uint64_t standardInputCap = 0;
  if (request.standardInput && !StandardInputCap(standardInputCap, reason)) {
    return ReportFailure(kStandardInputCapVariable, reason);
  }
  InputFile input;
  const bool opened = request.standardInput
                          ? input.OpenStandardInput(standardInputCap, kStandardInputCapVariable, reason)
                          : input.Open(request.inputName, reason);
  if (!opened) return ReportFailure(request.inputName, reason);
  bool fixedBound = false;
  double fixedSeconds = 0;
  if (!ReadTimeoutFromEnvironment(fixedBound, fixedSeconds, reason)) {
    return ReportFailure(kReadTimeoutVariable, reason);
  }

  // From here on the terminating signals wait for the supervisor to act.
  const sigset_t watched = WatchedSignals();
  sigprocmask(SIG_BLOCK, &watched, nullptr);

  // Finding the skew writes no picture.
  const bool writes = request.options.skew != SkewUse::kFind;
  if (writes && !request.standardOutput && !MayReplace(request.outputName, reason)) {
    return ReportFailure(request.outputName, reason);
  }
  OutputFile output;
  const bool created = !writes || (request.standardOutput ? output.CreateForStandardOutput(reason)
                                                          : output.Create(request.outputName, reason));
  if (!created) return ReportFailure(request.outputName, reason);
  Progress* progress = MakeSharedProgress();
  if (!progress) return ReportFailure(request.inputName, std::string("cannot start: ") + std::strerror(errno));
  const int capture = MakeErrorCapture();

  const PictureJob job{request.inputName, input.Descriptor(), request.angle, request.outputName,
                       request.outputFormat, output.Descriptor(),
                       request.options.hasBackground ? &request.options.background : nullptr,
                       &request.options};
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t supervisor = getpid();
  const pid_t worker = fork();
  if (worker == 0) BecomeWorker(job, *progress, supervisor, capture);
  if (worker < 0) return ReportFailure(request.inputName, std::string("cannot start: ") + std::strerror(errno));

  const int signals = signalfd(-1, &watched, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signals < 0) {
    kill(worker, SIGKILL);
    waitpid(worker, nullptr, 0);
    return ReportFailure(request.inputName, std::string("cannot watch the run: ") + std::strerror(errno));
  }
  ReadingClock clock(input.Bytes(), fixedBound, fixedSeconds);
  Ending ending = Watch(worker, signals, *progress, clock);
  // A terminating signal that comes while the result goes to disk still
  // cancels it; once it has its name, none changes anything.
  if (writes && ending.kind == Ending::kExited && ending.code == 0 && progress->status == 0) {
    if (!output.FlushToDisk(reason)) {
      PassOn(capture);
      return ReportFailure(request.outputName, reason);
    }
    TakePendingSignal(signals, ending);
  }
  return Conclude(ending, *progress, request, output, capture, signals);
}
