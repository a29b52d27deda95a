#include "process/worker.h"

#include "job/memory_shortfall.h"
#include "process/address_sanitizer.h"
#include "process/run_limits.h"
#include "process/sandbox.h"
#include "text/report.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// Ends the worker with `status`, its streams flushed, without running the
// libraries' destructors: they would only free memory that the process's
// end frees anyway, each library's code paged in first (a fork shares no
// page tables of files). A build with the leak checker ends through exit,
// which runs the check.
[[noreturn]] void EndWorker(Progress& progress, int status) {
  std::fflush(nullptr);
  progress.status = status;
#ifdef ZEM_ADDRESS_SANITIZER
  std::exit(status);
#else
  _exit(status);
#endif
}

[[noreturn]] void BecomeWorker(const PictureJob& job, Progress& progress, pid_t supervisor, int capture,
                               int outputCapture, const std::vector<int>& others) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);        // never outlive the supervisor
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);  // code run from a hostile file gains no privileges by exec
  if (getppid() != supervisor) _exit(kStatusFailed);
  if (capture >= 0) dup2(capture, STDERR_FILENO);
  if (outputCapture >= 0) dup2(outputCapture, STDOUT_FILENO);
  for (int fd : others) close(fd);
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
    EndWorker(progress, kStatusFailed);
  }
  EndWorker(progress, RunPictureJob(job, progress));
}

}  // namespace

Progress* MakeSharedProgress() {
  void* page = mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return page == MAP_FAILED ? nullptr : new (page) Progress;
}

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

pid_t StartWorker(const PictureJob& job, Progress& progress, int capture, int outputCapture,
                  const std::vector<int>& others) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t supervisor = getpid();
  const pid_t worker = fork();
  if (worker == 0) BecomeWorker(job, progress, supervisor, capture, outputCapture, others);
  return worker;
}
