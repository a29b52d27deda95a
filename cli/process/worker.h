// The working process: forked by the supervisor, with limits of its own,
// it does everything the image library is involved in.
#ifndef ZEM_CLI_WORKER_H
#define ZEM_CLI_WORKER_H

#include "job/picture_job.h"
#include "job/progress.h"

#include <sys/types.h>

#include <vector>

// Progress in memory that the two processes share, which outlives a crash
// of the worker; null when it cannot be made.
Progress* MakeSharedProgress();

// A file in memory for the worker's standard error, to be passed on only
// when it ends normally ("malloc(): corrupted top size" is not for the
// user); -1 when none can be made, and the worker's errors go straight out.
int MakeErrorCapture();

// Copies what the worker wrote into `capture` onto standard error.
void PassOn(int capture);

// Forks the working process, which confines itself (see ConfineWorker),
// runs `job` and exits with its status, noted in `progress` just before. Returns its pid, or -1 with errno set.
// In a run of many, `outputCapture` (when not -1) takes the worker's standard
// output as `capture` takes its standard error, and the worker closes the
// descriptors `others` (the other pictures' files) before anything is read.
pid_t StartWorker(const PictureJob& job, Progress& progress, int capture, int outputCapture = -1,
                  const std::vector<int>& others = {});

#endif
