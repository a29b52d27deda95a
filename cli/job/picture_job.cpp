#include "job/picture_job.h"

#include "files/descriptor_stream.h"
#include "job/load_image.h"
#include "text/report.h"
#include "job/save_output.h"
#include "job/thread_count.h"
#include "job/turn_page.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Pictures owned by the job, released whichever way it ends.
struct Pictures {
  std::vector<FIBITMAP*> all;
  ~Pictures() { Release(); }
  void Release() {
    for (FIBITMAP* picture : all) FreeImage_Unload(picture);
    all.clear();
  }
};

bool Keep(FIBITMAP* picture, Pictures& pictures) {
  if (picture) pictures.all.push_back(picture);
  return picture != nullptr;
}

// Loads the input's pictures: every page of a multi-page TIFF, or the one
// picture (the first frame) of any other file, saying how many frames of
// an animation or icon file are left out. False after reporting a failure.
bool ReadPictures(const PictureJob& job, DescriptorStream& input, Progress& progress, Pictures& pictures) {
  std::string reason, warning;
  FREE_IMAGE_FORMAT fif = FIF_UNKNOWN;
  const int frames = FrameCountOf(input, job.inputName, fif);
  const bool loaded = fif == FIF_TIFF && frames > 1
                          ? LoadPages(input, pictures.all, reason, warning)
                          : Keep(LoadInput(input, job.inputName, progress, reason, warning), pictures);
  if (!loaded) {
    ReportFailure(job.inputName, reason);
    return false;
  }
  if (pictures.all.size() == 1 && frames > 1) {
    ReportWarning(job.inputName, "only the first of its " + std::to_string(frames) + " frames is turned; " +
                                     std::to_string(frames - 1) + " left out");
  }
  if (!warning.empty()) ReportWarning(job.inputName, warning);
  return true;
}

// Turns every picture; a page that cannot be turned fails the whole run.
bool TurnPictures(const PictureJob& job, const Pictures& sources, Pictures& results) {
  for (std::size_t i = 0; i < sources.all.size(); ++i) {
    std::string reason;
    const Turn turn{job.angle, job.background, job.outputFormat, ThreadCount(job.options->threads),
                    job.options->filter, job.options->compression};
    FIBITMAP* rotated = TurnPicture(sources.all[i], turn, reason);
    if (!rotated) {
      if (sources.all.size() > 1) reason = "page " + std::to_string(i + 1) + ": " + reason;
      ReportFailure(job.inputName, reason);
      return false;
    }
    results.all.push_back(rotated);
  }
  return true;
}

}  // namespace

int RunPictureJob(const PictureJob& job, Progress& progress) {
  progress.stage = Progress::kReading;
  std::string reason;
  DescriptorStream input(job.inputFd, "rb");
  if (!input.IsOpen()) return ReportFailure(job.inputName, "cannot read the file");
  Pictures sources;
  if (!ReadPictures(job, input, progress, sources)) return kStatusFailed;

  progress.stage = Progress::kRotating;
  std::fprintf(MessageStream(), "Using ZEM_RotateClassic, angle = %.2f\n", job.angle);
  if (!FlushStandardOutput(reason)) return ReportFailure(kStandardOutput, reason);
  Pictures results;
  if (!TurnPictures(job, sources, results)) return kStatusFailed;
  sources.Release();

  if (results.all.size() > 1 && job.outputFormat != FIF_TIFF) {
    ReportWarning(job.outputName, "holds one picture, so only the first of the " + std::to_string(results.all.size()) +
                                      " pages is written; write a TIFF to keep them all");
  }
  progress.stage = Progress::kWriting;
  bool saved;
  {
    DescriptorStream output(job.outputFd, "w+b");
    saved = SavePagesToStream(results.all, job.outputFormat, output, reason,
                              {job.options->compression, ThreadCount(job.options->threads)});
  }
  results.Release();
  if (!saved) return ReportFailure(job.outputName, reason);
  if (!FlushStandardOutput(reason)) return ReportFailure(kStandardOutput, reason);
  return 0;
}
