// The working process confined to what reading, turning and writing a
// picture through open descriptors needs.
#ifndef ZEM_CLI_SANDBOX_H
#define ZEM_CLI_SANDBOX_H

#include <linux/filter.h>
#include <sys/types.h>

#include <string>
#include <vector>

// Installs a seccomp filter on this process (and the threads it makes
// later) that allows only reading and writing open descriptors, memory
// mapping, threads of this process, clocks, sleeps and signals to itself;
// any other system call (opening a file, executing a program, a socket,
// ptrace, fork...) kills the process at once, with SIGSYS. Builds with
// AddressSanitizer also allow what its reports and leak check need: the
// list in sanitizer_allowances.h. Call it once the
// input is open and the output's descriptor is at hand. False, with
// `reason` set, when the filter cannot be installed.
//
// What opens a file by name must be done before: the C library's count of
// processors (std::thread::hardware_concurrency, get_nprocs) reads
// /sys/devices/system/cpu/online, and is killed once confined;
// sched_getaffinity and CPU_COUNT give the count without a file.
bool ConfineWorker(std::string& reason);

// Makes the filter once, before workers are forked, so that each of them
// only installs it (a run of many starts hundreds); without it, or when it
// returns false, each makes its own. Either way a worker installs the same
// filter. The allocator is set up here as ConfineWorker sets it up, once
// for all the workers.
bool PrepareWorkerFilter();

// The filter that ConfineWorker installs in the process `pid`, as the
// kernel's program: the prepared one given `pid`, or else one made for it.
// Empty when it cannot be made.
std::vector<sock_filter> WorkerFilter(pid_t pid);

#endif
