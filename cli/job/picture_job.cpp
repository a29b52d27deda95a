#include "job/picture_job.h"

#include "files/descriptor_stream.h"
#include "job/image.h"
#include "job/load_image.h"
#include "job/save_output.h"
#include "job/thread_count.h"
#include "job/turn_page.h"
#include "text/report.h"

#include <cstdio>
#include <string>
#include <utility>

namespace {

// Keeps `picture` in `pages`; false when there is none.
bool Keep(Image picture, Pages& pages) {
  if (!picture) return false;
  pages.push_back(std::move(picture));
  return true;
}

// Loads the input's pictures: every page of a multi-page TIFF, or the one
// picture (the first frame) of any other file, saying how many frames of
// an animation or icon file are left out. False after reporting a failure.
bool ReadPictures(const PictureJob& job, DescriptorStream& input, Progress& progress, Pages& pictures) {
  std::string reason, warning;
  FREE_IMAGE_FORMAT fif = FIF_UNKNOWN;
  const int frames = FrameCountOf(input, job.inputName, fif);
  const bool loaded = fif == FIF_TIFF && frames > 1
                          ? LoadPages(input, pictures, reason, warning)
                          : Keep(LoadInput(input, job.inputName, progress, reason, warning), pictures);
  if (!loaded) {
    ReportFailure(job.inputName, reason);
    return false;
  }
  if (pictures.size() == 1 && frames > 1) {
    ReportWarning(job.inputName, "only the first of its " + std::to_string(frames) + " frames is turned; " +
                                     std::to_string(frames - 1) + " left out");
  }
  if (!warning.empty()) ReportWarning(job.inputName, warning);
  return true;
}

// Turns every picture; a page that cannot be turned fails the whole run.
bool TurnPictures(const PictureJob& job, const Pages& sources, Pages& results) {
  for (std::size_t i = 0; i < sources.size(); ++i) {
    std::string reason;
    const Turn turn{job.angle, job.background, job.outputFormat, ThreadCount(job.options->threads),
                    job.options->filter};
    Image rotated = TurnPicture(sources[i].get(), turn, reason);
    if (!rotated) {
      if (sources.size() > 1) reason = "page " + std::to_string(i + 1) + ": " + reason;
      ReportFailure(job.inputName, reason);
      return false;
    }
    results.push_back(std::move(rotated));
  }
  return true;
}

// Writes the results into the output descriptor: every page into a TIFF,
// the first alone (saying so) into any other format. False after reporting
// a failure.
bool WriteResults(const PictureJob& job, const Pages& results) {
  if (results.size() > 1 && job.outputFormat != FIF_TIFF) {
    ReportWarning(job.outputName, "holds one picture, so only the first of the " + std::to_string(results.size()) +
                                      " pages is written; write a TIFF to keep them all");
  }
  std::string reason;
  bool saved;
  {
    DescriptorStream output(job.outputFd, "w+b");  // multi-page TIFFs read back what they wrote
    saved = SavePagesToStream(results, job.outputFormat, output, reason);
  }
  if (!saved) ReportFailure(job.outputName, reason);
  return saved;
}

}  // namespace

int RunPictureJob(const PictureJob& job, Progress& progress) {
  progress.stage = Progress::kReading;
  std::string reason;
  DescriptorStream input(job.inputFd, "rb");
  if (!input.IsOpen()) return ReportFailure(job.inputName, "cannot read the file");
  Pages sources;
  if (!ReadPictures(job, input, progress, sources)) return kStatusFailed;

  progress.stage = Progress::kRotating;
  std::fprintf(MessageStream(), "Using ZEM_RotateClassic, angle = %.2f\n", job.angle);
  if (!FlushStandardOutput(reason)) return ReportFailure(kStandardOutput, reason);
  Pages results;
  if (!TurnPictures(job, sources, results)) return kStatusFailed;
  sources.clear();

  progress.stage = Progress::kWriting;
  if (!WriteResults(job, results)) return kStatusFailed;
  results.clear();
  if (!FlushStandardOutput(reason)) return ReportFailure(kStandardOutput, reason);
  return 0;
}
