/*
 * Holds in one table what an AddressSanitizer build needs beyond the ordinary sandbox, and answers
 * from it what to name, which filter rules to add and whether the memory cap is dropped. Pairing
 * each description with the function that adds its rules keeps the published list and the filter
 * in step. Without ZEM_ADDRESS_SANITIZER the table is not compiled, and all three answers come out
 * empty or neutral.
 */
#include "process/sanitizer_allowances.h"

#include "process/address_sanitizer.h"

#include <fcntl.h>
#include <sched.h>

#include <initializer_list>

namespace {

#ifdef ZEM_ADDRESS_SANITIZER

bool AllowAll(scmp_filter_ctx filter, std::initializer_list<int> calls) {
  bool added = true;
  // The first refusal skips the remaining calls, but rules already added stay in the filter, so
  // the caller must drop it on false.
  for (int call : calls) added = added && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
  return added;
}

// Opening files to read, never to write, create or truncate; and reading
// folders and links.
bool ReadOnlyOpens(scmp_filter_ctx filter) {
  // O_RDONLY is 0, so the masked flags must all be clear: O_RDONLY | O_CLOEXEC passes, while
  // O_RDWR or O_RDONLY | O_CREAT does not match. The flags are the third argument of openat but
  // the second of open.
  const scmp_datum_t writing = O_ACCMODE | O_CREAT | O_TRUNC;
  return seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                          SCMP_A2(SCMP_CMP_MASKED_EQ, writing, O_RDONLY)) == 0 &&
         seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(open), 1, SCMP_A1(SCMP_CMP_MASKED_EQ, writing, O_RDONLY)) ==
             0 &&
         AllowAll(filter, {SCMP_SYS(getdents), SCMP_SYS(getdents64), SCMP_SYS(readlink)});
}

bool Tracing(scmp_filter_ctx filter) {
  return AllowAll(filter, {SCMP_SYS(ptrace), SCMP_SYS(prctl), SCMP_SYS(wait4), SCMP_SYS(getppid),
                           SCMP_SYS(sched_setaffinity), SCMP_SYS(pipe2)});
}

// A clone without CLONE_THREAD: the filter already allows those with it.
bool ProcessClones(scmp_filter_ctx filter) {
  // Comparing the masked bit with 0 matches only when the flag is absent.
  return seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1, SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)) ==
         0;
}

// Neither rule checks the target, unlike the filter's own tgkill rule, which is tied to one pid.
bool Signals(scmp_filter_ctx filter) { return AllowAll(filter, {SCMP_SYS(kill), SCMP_SYS(tkill)}); }

bool LimitsAndKernelName(scmp_filter_ctx filter) {
  return AllowAll(filter, {SCMP_SYS(getrlimit), SCMP_SYS(prlimit64), SCMP_SYS(setrlimit), SCMP_SYS(uname)});
}

struct Entry {
  SanitizerAllowance allowance;
  // Its system call rules; null for the one entry that is no rule of the
  // filter: the lifted memory cap.
  bool (*add)(scmp_filter_ctx);
};

const Entry kEntries[] = {
    {{"read-only opens", "its reports and leak check read /proc/self: the memory map, the threads, the program"},
     ReadOnlyOpens},
    {{"ptrace", "its leak check stops the process's threads through a tracer"}, Tracing},
    {{"process clones", "that tracer is a process of its own"}, ProcessClones},
    {{"signals to any process", "the tracer and the traced process signal each other"}, Signals},
    {{"resource limits and the kernel's name",
      "its runtime reads and sets its own limits and asks for the kernel's version"},
     LimitsAndKernelName},
    {{"no memory cap", "its shadow memory reserves terabytes of address space"}, nullptr},
};

#endif

}  // namespace

const std::vector<SanitizerAllowance>& SanitizerAllowances() {
  // Built on the first call; later calls return the same vector.
  static const std::vector<SanitizerAllowance> list = [] {
    std::vector<SanitizerAllowance> made;
#ifdef ZEM_ADDRESS_SANITIZER
    for (const Entry& entry : kEntries) made.push_back(entry.allowance);
#endif
    return made;
  }();
  return list;
}

bool AllowForSanitizer(scmp_filter_ctx filter) {
  bool added = true;
#ifdef ZEM_ADDRESS_SANITIZER
  // An entry without a function counts as added, so the memory cap's entry does not fail the
  // filter.
  for (const Entry& entry : kEntries) added = added && (!entry.add || entry.add(filter));
#else
  (void)filter;
#endif
  return added;
}

bool SanitizerLiftsMemoryCap() {
#ifdef ZEM_ADDRESS_SANITIZER
  for (const Entry& entry : kEntries) {
    // A null function is itself the mark of the lifted cap, so a new entry without rules would
    // lift it too.
    if (!entry.add) return true;
  }
#endif
  return false;
}
