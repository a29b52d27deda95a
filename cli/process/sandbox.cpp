#include "process/sandbox.h"

#include "process/sanitizer_allowances.h"

#include <fcntl.h>
#include <linux/seccomp.h>
#include <malloc.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// Calls allowed whatever their arguments.
const int kAllowed[] = {
    // Open descriptors: the input, the output, standard error's capture.
    SCMP_SYS(read),
    SCMP_SYS(write),
    SCMP_SYS(readv),
    SCMP_SYS(writev),
    SCMP_SYS(pread64),
    SCMP_SYS(pwrite64),
    SCMP_SYS(lseek),
    SCMP_SYS(close),
    SCMP_SYS(fstat),
    SCMP_SYS(dup),
    SCMP_SYS(fcntl),
    SCMP_SYS(fsync),
    SCMP_SYS(fdatasync),
    SCMP_SYS(sync_file_range),
    SCMP_SYS(ftruncate),
    // Memory.
    SCMP_SYS(brk),
    SCMP_SYS(mmap),
    SCMP_SYS(munmap),
    SCMP_SYS(mremap),
    SCMP_SYS(mprotect),
    SCMP_SYS(madvise),
    // Threads of this process, and their waiting.
    SCMP_SYS(futex),
    SCMP_SYS(set_robust_list),
    SCMP_SYS(rseq),
    SCMP_SYS(sched_yield),
    SCMP_SYS(sched_getaffinity),
    SCMP_SYS(gettid),
    SCMP_SYS(getpid),
    SCMP_SYS(exit),
    SCMP_SYS(exit_group),
    // Signals, clocks, sleeps, randomness.
    SCMP_SYS(rt_sigreturn),
    SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigaction),
    SCMP_SYS(sigaltstack),
    SCMP_SYS(clock_gettime),
    SCMP_SYS(clock_getres),
    SCMP_SYS(gettimeofday),
    SCMP_SYS(nanosleep),
    SCMP_SYS(clock_nanosleep),
    SCMP_SYS(getrandom),
    // The size of the machine's memory, which the C library's sysconf asks.
    SCMP_SYS(sysinfo),
};

bool AddRules(scmp_filter_ctx filter, std::uint32_t pid) {
  bool added = true;
  for (int call : kAllowed) added = added && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
  // fstat by descriptor, as the C library asks for it.
  added = added && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(newfstatat), 1,
                                    SCMP_A3(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH)) == 0;
  // A thread, never a new process; clone3 hides its flags from the filter,
  // and the C library falls back to clone when it is missing.
  added = added && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                                    SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) == 0;
  added = added && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
  // Signals to itself alone: abort() on a corrupted heap must still end it.
  added = added && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1,
                                    SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(pid), 0)) == 0;
  // The C library asks whether a stream is a terminal.
  added = added && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(ioctl), 1, SCMP_A1(SCMP_CMP_EQ, TCGETS, 0)) == 0;
  // What the build's sanitizer needs besides; nothing in a release build.
  added = added && AllowForSanitizer(filter);
  return added;
}

// The filter for the process `pid` as the kernel's program; empty when it
// cannot be made. The kernel would otherwise also turn on its speculative
// store bypass mitigation when it is installed, which slows the turning by
// about 5 %. It guards secrets of a process against code inside it; a
// decoder taken over by a file could read this process's memory directly
// anyway.
std::vector<sock_filter> MakeProgram(std::uint32_t pid) {
  std::vector<sock_filter> program;
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
  if (!filter) return program;
  const int fd = memfd_create("zem_rot filter", MFD_CLOEXEC);
  if (fd >= 0 && seccomp_attr_set(filter, SCMP_FLTATR_CTL_SSB, 1) == 0 && AddRules(filter, pid) &&
      seccomp_export_bpf(filter, fd) == 0) {
    const off_t bytes = lseek(fd, 0, SEEK_END);
    program.resize(bytes > 0 ? std::size_t(bytes) / sizeof(sock_filter) : 0);
    const ssize_t wanted = ssize_t(program.size() * sizeof(sock_filter));
    if (wanted == 0 || pread(fd, program.data(), std::size_t(wanted), 0) != wanted) program.clear();
  }
  if (fd >= 0) close(fd);
  seccomp_release(filter);
  return program;
}

// Stands for the pid in a program made before its process is: above any
// pid (at most 2^22) and like no other value the program holds.
const std::uint32_t kPidMark = 0x5eedf11e;

// The program made with kPidMark, and where the mark is in it.
struct PreparedProgram {
  std::vector<sock_filter> program;
  std::size_t pidAt = 0;
};

PreparedProgram& Prepared() {
  static PreparedProgram prepared;
  return prepared;
}

// Every thread allocates from the one main arena. The C library would
// otherwise work out how many arenas its threads may have from the number
// of processors, read from a file, and a thread's own arena, when it gives
// memory back, reads /proc/sys/vm/overcommit_memory: files the filter does
// not let it open. The main arena grows and shrinks with brk alone.
// Set once: a worker forked after its supervisor set it has it already (and
// setting it again would go through the heap the two share, copying it).
void FixAllocatorArenas() {
  static bool fixed = false;
  if (!fixed) mallopt(M_ARENA_MAX, 1);
  fixed = true;
}

}  // namespace

bool PrepareWorkerFilter() {
  FixAllocatorArenas();
  PreparedProgram& prepared = Prepared();
  prepared.program = MakeProgram(kPidMark);
  std::size_t marks = 0;
  for (std::size_t at = 0; at < prepared.program.size(); ++at) {
    if (prepared.program[at].k == kPidMark) marks += 1, prepared.pidAt = at;
  }
  if (marks != 1) prepared.program.clear();  // each worker then makes its own
  return !prepared.program.empty();
}

std::vector<sock_filter> WorkerFilter(pid_t pid) {
  const PreparedProgram& prepared = Prepared();
  if (prepared.program.empty()) return MakeProgram(std::uint32_t(pid));
  std::vector<sock_filter> program = prepared.program;
  program[prepared.pidAt].k = std::uint32_t(pid);
  return program;
}

bool ConfineWorker(std::string& reason) {
  FixAllocatorArenas();
  std::vector<sock_filter> program = WorkerFilter(getpid());
  if (program.empty()) {
    reason = "cannot confine the working process: the system call filter cannot be made";
    return false;
  }
  const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  if (syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_SPEC_ALLOW, &filter) != 0) {
    reason = std::string("cannot confine the working process: ") + std::strerror(errno);
    return false;
  }
  return true;
}
