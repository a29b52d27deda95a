// For the sandbox test: the program with a working process that, before its
// job, makes the call that ZEM_TEST_WORKER_CALL names ("open", to write,
// "read-open", "exec", "socket", "ptrace", "fork", "kill", "limits", or
// "thread", which is allowed), or with "uncapped" ends with SIGABRT unless
// its address space is unlimited, or with "abort" ends with SIGABRT, then
// does the job as usual. Linked with --wrap on RunPictureJob's (mangled)
// name, so that the worker's call of it comes here.
#include "job/picture_job.h"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

extern "C" int __real__Z13RunPictureJobRK10PictureJobR8Progress(const PictureJob& job, Progress& progress);

namespace {

void MakeCall(const char* call) {
  if (std::strcmp(call, "open") == 0) {
    const int fd = open("made-by-the-worker", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  } else if (std::strcmp(call, "read-open") == 0) {
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) close(fd);
  } else if (std::strcmp(call, "exec") == 0) {
    execl("/bin/true", "true", static_cast<char*>(nullptr));
  } else if (std::strcmp(call, "socket") == 0) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd >= 0) close(fd);
  } else if (std::strcmp(call, "ptrace") == 0) {
    // A look at another process, which fails: being traced itself would
    // stop a sanitized build's leak check.
    ptrace(PTRACE_PEEKDATA, 1, nullptr, nullptr);
  } else if (std::strcmp(call, "fork") == 0) {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    if (child > 0) waitpid(child, nullptr, 0);
  } else if (std::strcmp(call, "kill") == 0) {
    kill(getpid(), 0);
  } else if (std::strcmp(call, "limits") == 0) {
    rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
  } else if (std::strcmp(call, "uncapped") == 0) {
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY) std::abort();
  } else if (std::strcmp(call, "abort") == 0) {
    std::abort();
  } else if (std::strcmp(call, "thread") == 0) {
    int answer = 0;
    std::thread helper([&answer] { answer = 42; });
    helper.join();
    if (answer != 42) std::abort();
  }
}

}  // namespace

extern "C" int __wrap__Z13RunPictureJobRK10PictureJobR8Progress(const PictureJob& job, Progress& progress) {
  if (const char* call = std::getenv("ZEM_TEST_WORKER_CALL")) MakeCall(call);
  return __real__Z13RunPictureJobRK10PictureJobR8Progress(job, progress);
}
