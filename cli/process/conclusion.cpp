#include "process/conclusion.h"

#include "job/memory_shortfall.h"
#include "process/run_limits.h"
#include "process/signals.h"
#include "process/worker.h"
#include "process/worker_state.h"
#include "text/report.h"

#include <cmath>
#include <csignal>
#include <string>

namespace {

// The line for a worker that ended while reading, otherwise than by its
// own choice.
int ReportReadingEnd(const Ending& ending, const Progress& progress, const RunRequest& request,
                     const std::string& what) {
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

// The line for a worker that ended otherwise than by its own choice. What
// it printed on standard error is dropped: a crashing library's own words
// would break the one-line promise.
int ReportAbnormalEnd(const Ending& ending, const Progress& progress, const RunRequest& request) {
  const std::string what = ending.kind == Ending::kSignalled
                               ? SignalText(ending.code)
                               : "it ended the program with status " + std::to_string(ending.code);
  const int stage = progress.stage;
  if (stage <= Progress::kReading) return ReportReadingEnd(ending, progress, request, what);
  if (stage == Progress::kWriting) {
    return ReportFailure(request.outputName, "the image library crashed while writing it (" + what + ")");
  }
  // Memory that a decoder damaged may give way only later.
  return ReportFailure(request.inputName, "the run crashed after reading it (" + what +
                                              "); a damaged or hostile file may have thrown the image library off");
}

std::string WholeSeconds(double seconds) { return std::to_string((long long)std::lround(seconds)); }

// A run ended by a terminating signal: nothing is written, and the
// supervisor ends by the same signal (a closed pipe with a line instead).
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

// A worker that exited by itself: its lines are passed on and, when it
// did the job, the result gets its name.
int ConcludeExit(const Ending& ending, const Progress& progress, const RunRequest& request, OutputFile& output,
                 int capture, int signals) {
  if (ending.code == progress.status) {
    PassOn(capture);
    if (ending.code != 0 || output.Descriptor() < 0) return ending.code;  // or no picture to write
    return Deliver(request, output, signals);
  }
  output.Discard();
  if (progress.status >= 0) {
    // The job was done, but the worker's exit failed (a leak report under
    // a sanitizer, say): its words are for whoever mends it.
    PassOn(capture);
    return ReportFailure(request.inputName, "the working process failed as it ended (status " +
                                                std::to_string(ending.code) + "); please report this");
  }
  return ReportAbnormalEnd(ending, progress, request);
}

}  // namespace

int Conclude(const Ending& ending, const Progress& progress, const RunRequest& request, OutputFile& output, int capture,
             int signals) {
  switch (ending.kind) {
    case Ending::kExited: return ConcludeExit(ending, progress, request, output, capture, signals);
    case Ending::kInterrupted: return Interrupted(ending.code, output);
    case Ending::kTimedOut:
      output.Discard();
      return ReportFailure(request.inputName, "stopped: reading took longer than " + WholeSeconds(ending.bound) +
                                                  " s; if the file is sound but slow to read, allow more with " +
                                                  kReadTimeoutVariable + "=<seconds>");
    case Ending::kHeldStopped:
      output.Discard();
      return ReportFailure(progress.stage == Progress::kWriting ? request.outputName : request.inputName,
                           "stopped: the working process was held stopped from outside (a stop signal or a "
                           "debugger) for over " +
                               WholeSeconds(kHeldStoppedSeconds) + " s; nothing was written");
    case Ending::kSignalled: break;
  }
  output.Discard();
  return ReportAbnormalEnd(ending, progress, request);
}
