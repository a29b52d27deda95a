// How many threads a run uses: --threads, else ZEM_ROT_THREADS, else every
// core this process may run on.
#ifndef ZEM_CLI_THREAD_COUNT_H
#define ZEM_CLI_THREAD_COUNT_H

#include <string>

// The environment variable that chooses the number of threads.
extern const char kThreadsVariable[];

// Reads kThreadsVariable: false, with `reason` set, when it is set but not
// a whole number from 1 to 4096; `threads` is then left alone. Unset, it is
// true with `threads` 0.
bool ThreadsFromEnvironment(int& threads, std::string& reason);

// `chosen` when it is 1 or more; otherwise the cores this process may run
// on (at least 1).
int ThreadCount(int chosen);

#endif
