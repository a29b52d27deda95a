// The work of one run, done in the working process: load, rotate, write.
#ifndef ZEM_CLI_PICTURE_JOB_H
#define ZEM_CLI_PICTURE_JOB_H

#include "job/progress.h"

#include "job/run_options.h"
#include "text/colour.h"

#include <FreeImage.h>

struct PictureJob {
  const char* inputName;  // for messages and the format's extension only
  int inputFd;            // the open input file
  double angle;           // degrees, counter-clockwise
  const char* outputName; // for messages only
  FREE_IMAGE_FORMAT outputFormat;
  int outputFd;           // the file to write the result into, empty
  const Colour* background;  // the corners' colour, or null for the picture's own
  const RunOptions* options; // everything else the user chose
};

// Loads the input, prints any decoder warning and the angle line (unless
// the options ask for quiet), rotates and writes the result into the output
// descriptor, keeping `progress` up to date and telling each stage's
// progress to the progress report (see ReportProgress). Every failure is reported as one line on standard error.
// Returns the exit status: 0, or kStatusFailed.
int RunPictureJob(const PictureJob& job, Progress& progress);

#endif
