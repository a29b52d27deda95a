// One run of the program, split between a small supervising process and a
// working process that does everything the image library is involved in.
#ifndef ZEM_CLI_SUPERVISOR_H
#define ZEM_CLI_SUPERVISOR_H

#include "options/run_options.h"

#include <FreeImage.h>

struct RunRequest {
  RunOptions options;                // the angle already checked usable
  const char* inputName = nullptr;   // the input as messages name it
  const char* outputName = nullptr;  // the file to create or replace, as messages name it
  FREE_IMAGE_FORMAT outputFormat = FIF_TIFF;
};

// Opens the input, makes the output's unnamed file, and runs the picture
// job in a forked working process with limits of its own. The supervisor
// owns the output file, the terminating signals and the exit status:
//   - the working process ends normally: its lines are passed on, and on
//     success the result gets its name;
//   - it crashes, aborts, is killed, or reads for longer than the reading
//     bound (see ReadingBoundSeconds): one line naming the file and what
//     happened, status 1;
//   - a terminating signal reaches the supervisor: the worker is stopped,
//     nothing is written, and the supervisor dies of the same signal
//     (SIGPIPE instead ends with status 1 as the write error it stands
//     for). Signals ignored at the start stay ignored.
// Whatever the ending, an existing output file is replaced only by a
// complete result, and no temporary file is left. Returns the exit status.
int RunSupervised(const RunRequest& request);

#endif
