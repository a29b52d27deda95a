// What a build with AddressSanitizer loosens in the working process's
// sandbox, in one list: its reports and its leak check at exit read
// /proc/self and trace the process's own threads from a process of their
// own, and its shadow memory reserves far more address space than the
// memory cap leaves. In any other build the list is empty and nothing is
// loosened. The sanitized tests name each entry, so that their output says
// which of the sandbox's checks they do not make.
#ifndef ZEM_CLI_SANITIZER_ALLOWANCES_H
#define ZEM_CLI_SANITIZER_ALLOWANCES_H

#include <seccomp.h>

#include <vector>

struct SanitizerAllowance {
  const char* name;  // what it lets through, in a few words: "ptrace"
  const char* why;   // what of AddressSanitizer's needs it
};

// The list, in a fixed order; empty outside AddressSanitizer builds.
const std::vector<SanitizerAllowance>& SanitizerAllowances();

// Adds the list's system call rules to the working process's `filter`.
// False when one was refused.
bool AllowForSanitizer(scmp_filter_ctx filter);

// True when the list lifts the working process's memory cap.
bool SanitizerLiftsMemoryCap();

#endif
