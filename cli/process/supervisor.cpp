#include "process/supervisor.h"

#include "files/input_file.h"
#include "files/output_file.h"
#include "job/picture_job.h"
#include "job/progress.h"
#include "process/conclusion.h"
#include "process/run_limits.h"
#include "process/signals.h"
#include "process/watch.h"
#include "process/worker.h"
#include "text/report.h"

#include <sys/signalfd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace {

std::string CannotText(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// Makes the file the result is written into, once the name may be replaced.
bool CreateOutput(const RunRequest& request, OutputFile& output, std::string& reason) {
  const bool standardOutput = request.options.WritesStandardOutput();
  if (!standardOutput && !MayReplace(request.outputName, reason)) return false;
  return standardOutput ? output.CreateForStandardOutput(reason) : output.Create(request.outputName, reason);
}

PictureJob JobFor(const RunRequest& request, const InputFile& input, const OutputFile& output) {
  return {request.inputName,    input.Descriptor(),  request.outputName,
          request.outputFormat, output.Descriptor(), &request.options};
}

// Watches the started worker to its end and concludes the run, whose
// result, if it `writes` one, goes to disk first.
int Supervise(const RunRequest& request, bool writes, pid_t worker, const sigset_t& watched, ReadingClock& clock,
              Progress& progress, OutputFile& output, int capture) {
  const int signals = signalfd(-1, &watched, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signals < 0) {
    const int error = errno;
    StopWorker(worker);
    return ReportFailure(request.inputName, CannotText("cannot watch the run", error));
  }
  Ending ending = Watch(worker, signals, progress, clock);
  // A terminating signal that comes while the result goes to disk still
  // cancels it; once it has its name, none changes anything.
  if (writes && ending.kind == Ending::kExited && ending.code == 0 && progress.status == 0) {
    std::string reason;
    if (!output.FlushToDisk(reason)) {
      PassOn(capture);
      return ReportFailure(request.outputName, reason);
    }
    TakePendingSignal(signals, ending);
  }
  return Conclude(ending, progress, request, output, capture, signals);
}

}  // namespace

int RunSupervised(const RunRequest& request) {
  std::string reason;
  std::uint64_t standardInputCap = 0;
  const bool standardInput = request.options.ReadsStandardInput();
  if (standardInput && !StandardInputCap(standardInputCap, reason)) {
    return ReportFailure(kStandardInputCapVariable, reason);
  }
  InputFile input;
  const bool opened = standardInput ? input.OpenStandardInput(standardInputCap, kStandardInputCapVariable, reason)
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

  // Finding the skew or which way is up writes no picture.
  const bool writes = request.options.skew != SkewUse::kFind && request.options.skew != SkewUse::kFindUp;
  OutputFile output;
  if (writes && !CreateOutput(request, output, reason)) return ReportFailure(request.outputName, reason);
  Progress* progress = MakeSharedProgress();
  if (!progress) return ReportFailure(request.inputName, CannotText("cannot start", errno));
  const int capture = MakeErrorCapture();
  const pid_t worker = StartWorker(JobFor(request, input, output), *progress, capture);
  if (worker < 0) return ReportFailure(request.inputName, CannotText("cannot start", errno));
  ReadingClock clock(input.Bytes(), fixedBound, fixedSeconds);
  return Supervise(request, writes, worker, watched, clock, *progress, output, capture);
}
