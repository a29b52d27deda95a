#include "job/picture_job.h"

#include "files/descriptor_stream.h"
#include "job/load_image.h"
#include "text/report.h"
#include "job/save_output.h"
#include "job/straighten.h"
#include "job/thread_count.h"
#include "job/turn_page.h"
#include "text/progress_report.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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
  // Loading has come as far as the share of the file's bytes read; it is
  // done only once the decoder has given the picture.
  struct stat file;
  const double bytes = fstat(job.inputFd, &file) == 0 && file.st_size > 0 ? double(file.st_size) : 0;
  if (bytes > 0) {
    input.WatchReads([bytes](std::uint64_t read) { ReportProgress(Stage::kLoading, std::min(0.99, read / bytes)); });
  }
  const bool loaded = fif == FIF_TIFF && frames > 1
                          ? LoadPages(input, pictures.all, progress, reason, warning)
                          : Keep(LoadInput(input, job.inputName, progress, reason, warning), pictures);
  input.WatchReads(nullptr);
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

std::string PageReason(const Pictures& pictures, std::size_t page, const std::string& reason) {
  return pictures.all.size() > 1 ? "page " + std::to_string(page + 1) + ": " + reason : reason;
}

// Turns every picture; a page that cannot be turned fails the whole run.
// Straightened pages are each turned by their own skew, and their angle
// lines say so, page by page.
bool TurnPictures(const PictureJob& job, const Pictures& sources, Pictures& results) {
  Turn turn{job.angle, job.background, job.outputFormat, ThreadCount(job.options->threads), job.options->filter};
  turn.straighten = job.options->skew == SkewUse::kStraighten;
  turn.crop = job.options->crop;
  for (std::size_t i = 0; i < sources.all.size(); ++i) {
    std::string reason;
    double turnedBy = job.angle;
    FIBITMAP* rotated = TurnPicture(sources.all[i], turn, reason, &turnedBy);
    if (!rotated) {
      ReportFailure(job.inputName, PageReason(sources, i, reason));
      return false;
    }
    results.all.push_back(rotated);
    if (turn.straighten && !job.options->quiet) {
      std::fprintf(MessageStream(), "Using ZEM_RotateClassic, angle = %.2f\n", turnedBy);
    }
    ReportProgress(Stage::kTurning, double(i + 1) / double(sources.all.size()));
  }
  return true;
}

// --find-skew: the skew of every page, one line each on standard output;
// nothing is written. A page without one fails the run, after the others.
int PrintSkews(const PictureJob& job, const Pictures& sources) {
  int status = 0;
  for (std::size_t i = 0; i < sources.all.size(); ++i) {
    std::string reason;
    double angle = 0;
    if (!MeasureSkew(sources.all[i], angle, reason)) {
      status = ReportFailure(job.inputName, PageReason(sources, i, reason));
      continue;
    }
    std::printf("%s\n", SkewText(angle).c_str());
  }
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    return ReportFailure(kStandardOutput, std::string("cannot write: ") + std::strerror(errno ? errno : EIO));
  }
  return status;
}

}  // namespace

int RunPictureJob(const PictureJob& job, Progress& progress) {
  progress.stage = Progress::kReading;
  ReportProgress(Stage::kLoading, 0);
  std::string reason;
  DescriptorStream input(job.inputFd, "rb");
  if (!input.IsOpen()) return ReportFailure(job.inputName, "cannot read the file");
  Pictures sources;
  if (!ReadPictures(job, input, progress, sources)) return kStatusFailed;
  ReportProgress(Stage::kLoading, 1);

  progress.stage = Progress::kRotating;
  const SkewUse skew = job.options->skew;
  if (skew == SkewUse::kFind) return PrintSkews(job, sources);
  if (skew == SkewUse::kNone && !job.options->quiet) {
    std::fprintf(MessageStream(), "Using ZEM_RotateClassic, angle = %.2f\n", job.angle);
    if (!FlushStandardOutput(reason)) return ReportFailure(kStandardOutput, reason);
  }
  ReportProgress(Stage::kTurning, 0);
  Pictures results;
  if (!TurnPictures(job, sources, results)) return kStatusFailed;
  sources.Release();

  if (results.all.size() > 1 && job.outputFormat != FIF_TIFF) {
    ReportWarning(job.outputName, "holds one picture, so only the first of the " + std::to_string(results.all.size()) +
                                      " pages is written; write a TIFF to keep them all");
  }
  progress.stage = Progress::kWriting;
  ReportProgress(Stage::kWriting, 0);
  bool saved;
  {
    DescriptorStream output(job.outputFd, "w+b");  // multi-page TIFFs read back what they wrote
    saved = SavePagesToStream(results.all, job.outputFormat, output, reason);
  }
  results.Release();
  if (!saved) return ReportFailure(job.outputName, reason);
  if (!FlushStandardOutput(reason)) return ReportFailure(kStandardOutput, reason);
  ReportProgress(Stage::kWriting, 1);
  return 0;
}
