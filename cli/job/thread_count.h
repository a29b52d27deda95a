// How many threads a run works on.
#ifndef ZEM_CLI_THREAD_COUNT_H
#define ZEM_CLI_THREAD_COUNT_H

#include "job/run_options.h"

// --threads when given; otherwise ZEM_ROT_THREADS when it holds a whole
// number from 1 to 4096; otherwise every core the process may run on.
// 1 means no threads beyond the calling one.
int ThreadCount(const RunOptions& options);

#endif
