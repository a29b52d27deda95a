// --progress: how far loading, turning and writing have come, on standard
// error. Off unless EnableProgressReport was called; then every call below
// prints from whichever process makes it (the supervisor or its worker).
#ifndef ZEM_CLI_PROGRESS_REPORT_H
#define ZEM_CLI_PROGRESS_REPORT_H

enum class Stage { kLoading, kTurning, kWriting };

// Turns the report on, writing to `fd` (a descriptor of standard error that
// outlives the worker's capture of its own). On a terminal each stage is
// one line, "zem_rot: loading 42%", rewritten in place at every per cent
// and ended at 100%; otherwise a line for the start, one for every tenth and
// one at 100%. Called once, before the worker is started.
void EnableProgressReport(int fd, bool terminal);

// `fraction` (0 to 1) of `stage` is done. A stage's per cents only grow:
// a smaller fraction than one already shown changes nothing. A new stage
// ends the line of the one before.
void ReportProgress(Stage stage, double fraction);

// Ends a progress line that a terminal shows unfinished, so that the next
// message starts on a line of its own; nothing otherwise. Either process may
// call it, for a line that either began.
void EndProgressLine();

#endif
