// A run of many pictures (--out-dir): every input turned into the folder,
// several at once, each in its own sandboxed worker as a run of one is.
#ifndef ZEM_CLI_BATCH_RUN_H
#define ZEM_CLI_BATCH_RUN_H

#include "options/run_options.h"

// Turns every input `run` lists into run.outDir, and returns the exit
// status: 0 when every input was turned or skipped, 1 when any failed.
//   - Before any work: the list is read and cut to its shard, the results'
//     names are checked (two inputs with one result, or a result that
//     would replace an input, are refused naming both), and with
//     --skip-existing the inputs whose result exists are left out.
//   - Workers are started ahead of their turn; each tells its picture's
//     need (see NeedOf) and waits until it fits beside the pictures at
//     work: their threads within the run's (one for a small picture, an
//     even share of what is free for a big one) and their memory within
//     the budget (see MemoryBudget). A picture whose result is going to
//     disk gives its threads back; its memory is held until its worker
//     ends. A picture that fits no budget runs alone.
//   - Each picture ends as a run of one does (see RunSupervised), one line
//     naming a failed input or result; the others go on. Its lines on
//     standard output come after its input's name when there are several.
//   - A closing line on standard error counts the pictures turned, failed
//     and skipped. A terminating signal stops every worker, and ends the
//     run by the same signal; every result named so far is whole.
int RunBatch(const RunOptions& run);

#endif
