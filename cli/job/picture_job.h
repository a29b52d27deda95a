// The work of one run, done in the working process: load, rotate, write.
#ifndef ZEM_CLI_PICTURE_JOB_H
#define ZEM_CLI_PICTURE_JOB_H

#include "job/progress.h"
#include "options/run_options.h"

#include <FreeImage.h>

struct PictureJob {
  const char* inputName;   // for messages and the format's extension only
  int inputFd;             // the open input file
  const char* outputName;  // for messages only
  FREE_IMAGE_FORMAT outputFormat;
  int outputFd;               // the file to write the result into, empty
  const RunOptions* options;  // what the user chose: the angle, the corners' colour ...
  // In a run of many: the socket to the supervisor on which the picture's
  // need is told and its turn awaited (see AwaitTurn); -1 for a run of one.
  int gate = -1;
};

// Loads the input, prints any decoder warning and the angle line (unless
// the options ask for quiet), rotates and writes the result into the output
// descriptor, keeping `progress` up to date and telling each stage's
// progress to the progress report (see ReportProgress). Every failure is reported as one line on standard error.
// In a run of many (a gate), the result is on disk when it returns 0.
// Returns the exit status: 0, or kStatusFailed.
int RunPictureJob(const PictureJob& job, Progress& progress);

#endif
