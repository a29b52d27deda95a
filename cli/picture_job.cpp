/*
 * Carries one picture through reading, rotating and writing, and returns 0 or the status of the
 * failure it reported. The stage in `progress` is set before each step starts, so it names the
 * step under way if the run stops there. Each bitmap is released on every way out.
 */
#include "picture_job.h"

#include "descriptor_stream.h"
#include "load_image.h"
#include "report.h"
#include "rotation_failure.h"
#include "save_output.h"

#include "zem_rotate.h"

#include <cstdio>
#include <string>

int RunPictureJob(const PictureJob& job, Progress& progress) {
  progress.stage = Progress::kReading;
  std::string reason, warning;
  FIBITMAP* source = nullptr;
  {
    DescriptorStream input(job.inputFd, "rb");
    if (!input.IsOpen()) return ReportFailure(job.inputName, "cannot read the file");
    source = LoadInput(input, job.inputName, progress, reason, warning);
  }
  if (!source) return ReportFailure(job.inputName, reason);
  if (!warning.empty()) ReportWarning(job.inputName, warning);

  progress.stage = Progress::kRotating;
  std::printf("Using ZEM_RotateClassic, angle = %.2f\n", job.angle);
  // Flushed before the rotation, so that an output that cannot be written ends the job before the
  // costly work.
  if (!FlushStandardOutput(reason)) {
    FreeImage_Unload(source);
    return ReportFailure(kStandardOutput, reason);
  }
  FIBITMAP* rotated = ZEM_RotateClassic(source, job.angle);
  if (!rotated) {
    // The explanation reads the source picture, so it must come before the unload.
    reason = ExplainRotationFailure(source, job.angle);
    FreeImage_Unload(source);
    return ReportFailure(job.inputName, reason);
  }
  // Released before writing, so that the two pictures are not both held in memory while the output
  // is encoded.
  FreeImage_Unload(source);

  progress.stage = Progress::kWriting;
  bool saved;
  {
    DescriptorStream output(job.outputFd, "wb");
    saved = SaveToStream(rotated, job.outputName, output, reason);
  }
  FreeImage_Unload(rotated);
  if (!saved) return ReportFailure(job.outputName, reason);
  if (!FlushStandardOutput(reason)) return ReportFailure(kStandardOutput, reason);
  return 0;
}
