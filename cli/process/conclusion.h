// What the supervisor makes of the working process's end: the result given
// its name or discarded, the worker's lines passed on or replaced by one of
// the supervisor's own, and the exit status.
#ifndef ZEM_CLI_CONCLUSION_H
#define ZEM_CLI_CONCLUSION_H

#include "files/output_file.h"
#include "job/progress.h"
#include "process/supervisor.h"
#include "process/watch.h"

// Concludes the run that ended as `ending` says, the worker's standard
// error held in `capture` (see MakeErrorCapture): the result is committed
// only when the worker did the job and exited with the status it chose;
// an interrupting signal, also one that comes on `signals` while the
// result is copied to a stalled standard output, ends the supervisor by
// the same signal (SIGPIPE with a line instead). Returns the exit status.
int Conclude(const Ending& ending, const Progress& progress, const RunRequest& request, OutputFile& output, int capture,
             int signals);

#endif
