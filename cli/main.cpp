// zem_rot [options] <input file> <angle in degrees>: rotates one picture and
// writes "rotated.tif" in the current folder, or the file -o names.
#include "batch/batch_run.h"
#include "command/command_line.h"
#include "job/library_messages.h"
#include "job/output_format.h"
#include "job/thread_count.h"
#include "options/help_text.h"
#include "options/option_table.h"
#include "process/supervisor.h"
#include "text/progress_report.h"
#include "text/report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

const int kStatusRefused = -1;  // usage or angle; reported as 255

// Prints `text` on the message stream and returns `status`, or
// kStatusFailed with a line on standard error when it cannot be written.
int Say(const std::string& text, int status) {
  std::fputs(text.c_str(), MessageStream());
  std::string reason;
  return FlushStandardOutput(reason) ? status : ReportFailure(kStandardOutput, reason);
}

// Reports a usage error: one line on standard error naming what is wrong,
// then the usage on the message stream. Returns the refusal's status.
int ReportMisuse(const std::string& what) {
  std::fflush(stdout);
  std::fprintf(stderr, "zem_rot: %s\n", what.c_str());
  return Say(kUsage, kStatusRefused);
}

// Refuses the angle: the system's line on the message stream, and one line
// on standard error naming the value.
int RefuseAngle(const CommandLine& line) {
  std::fflush(stdout);
  std::fprintf(stderr, "zem_rot: %s\n", line.angleComplaint.c_str());
  return Say(line.complaint + "\n", kStatusRefused);
}

// What main does for everything but a run.
int Answer(const CommandLine& line) {
  switch (line.request) {
    case CommandLine::Request::kHelp: return Say(HelpText(), 0);
    case CommandLine::Request::kVersion: return Say("zem_rot " ZEM_VERSION "\n", 0);
    case CommandLine::Request::kMisuse: return ReportMisuse(line.complaint);
    case CommandLine::Request::kBadAngle: return RefuseAngle(line);
    case CommandLine::Request::kRun: break;
  }
  return kStatusRefused;
}

// --progress writes on a descriptor of its own, which the worker keeps when
// its standard error is captured.
void StartProgressReport() {
  const int fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd >= 0) EnableProgressReport(fd, isatty(fd) == 1);
}

}  // namespace

int main(int argc, char** argv) {
  FreeImage_SetOutputMessage(PrintLibraryMessage);
  InstallCodecHandlers();

  const CommandLine line = ReadCommandLine(argc, argv);
  // Decided before anything is printed: with -o -, not even a refusal may
  // reach the picture's pipe.
  if (line.MessagesToStandardError()) SendMessagesToStandardError();
  if (line.request != CommandLine::Request::kRun) return Answer(line);

  RunRequest request;
  request.options = line.run;
  if (request.options.threads == 0) {
    std::string reason;
    if (!ThreadsFromEnvironment(request.options.threads, reason)) return ReportFailure(kThreadsVariable, reason);
  }
  const RunOptions& run = request.options;
  if (run.IsBatch()) return RunBatch(run);
  request.inputName = run.ReadsStandardInput() ? "standard input" : run.input.c_str();
  request.outputName = run.output.c_str();
  std::string reason;
  if (!ChooseOutputFormat(request.outputName, run.WritesStandardOutput(), request.outputFormat, reason)) {
    return ReportFailure(run.output, reason);
  }
  if (run.WritesStandardOutput()) {
    request.outputName = kStandardOutput;
    if (isatty(STDOUT_FILENO)) {
      return ReportFailure(kStandardOutput, "is a terminal; send the picture to a file or a pipe (" +
                                                ShortOption(Option::kOutput) + " - > turned.tif)");
    }
  }
  if (run.progress) StartProgressReport();
  return RunSupervised(request);
}
