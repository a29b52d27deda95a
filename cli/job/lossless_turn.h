// A JPEG turned into a JPEG without decoding it: its blocks moved.
#ifndef ZEM_CLI_LOSSLESS_TURN_H
#define ZEM_CLI_LOSSLESS_TURN_H

#include "files/descriptor_stream.h"
#include "job/picture_job.h"
#include "job/progress.h"

enum class LosslessTurn {
  kWritten,  // the result is written
  kNotMade,  // not a turn made so: the run goes on as any other
  kFailed,   // the result could not be written; the failure is reported
};

// Whether the run's choices let a JPEG input written as a JPEG be turned
// losslessly: no quality given, no skew found or straightened, no crop.
bool AsksForLosslessTurn(const PictureJob& job);

// Turns the JPEG in `input` (the whole file) into the output as libjpeg's
// lossless transform moves it, when the whole move (the EXIF orientation
// shown, then the angle, which the engine must take as a copy or an exact
// quarter turn) is perfect for the picture's size: every marker kept, the
// EXIF orientation set to 1 (a block that cannot say so is dropped, as is
// one that cannot be read safely, with a warning), the JFIF density's
// horizontal and vertical exchanged when the picture ends up on its side.
// Otherwise, or when the file is damaged, nothing is reported and the
// stream is left rewound.
LosslessTurn TurnLosslessly(const PictureJob& job, DescriptorStream& input, Progress& progress);

#endif
