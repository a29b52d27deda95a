#include "job/picture_job.h"

#include "files/descriptor_stream.h"
#include "image/image.h"
#include "job/embedded_profile.h"
#include "job/format_table.h"
#include "job/gif_check.h"
#include "job/gif_frames.h"
#include "job/jpeg_quality.h"
#include "job/load_image.h"
#include "job/lossless_turn.h"
#include "job/output_format.h"
#include "job/picture_need.h"
#include "job/save_output.h"
#include "job/straighten.h"
#include "job/thread_count.h"
#include "job/tiff_tags.h"
#include "job/turn_page.h"
#include "options/option_table.h"
#include "text/progress_report.h"
#include "text/report.h"

#include "zem_rotate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Keeps `picture` in `pages`; false when there is none.
bool Keep(Image picture, Pages& pages) {
  if (!picture) return false;
  pages.push_back(std::move(picture));
  return true;
}

// What the library's readers leave out, taken from the file itself: the
// colour profile of a PNG or JPEG 2000 file, and each TIFF page's
// Orientation tag.
void AddWhatTheReaderLeft(DescriptorStream& input, FREE_IMAGE_FORMAT fif, const Pages& pictures) {
  if (fif == FIF_PNG || fif == FIF_JP2) {
    for (const Image& picture : pictures) AddEmbeddedProfile(input, fif, picture.get());
  }
  if (fif == FIF_TIFF) {
    const std::vector<int> orientations = TiffOrientations(input);
    for (std::size_t i = 0; i < pictures.size() && i < orientations.size(); ++i) {
      TakeTiffOrientation(pictures[i].get(), orientations[i]);
    }
  }
}

// A stored animation frame's offset in the animation's screen, or 0.
int FrameOffset(FIBITMAP* frame, const char* key) {
  FITAG* tag = nullptr;
  if (!FreeImage_GetMetadata(FIMD_ANIMATION, frame, key, &tag) || !tag || FreeImage_GetTagType(tag) != FIDT_SHORT)
    return 0;
  return *static_cast<const WORD*>(FreeImage_GetTagValue(tag));
}

// Whether every stored frame of an animation covers the whole screen (at
// 0, 0 and of the first frame's size), so that each can be turned alone
// and the turned frames still make the animation.
bool FramesFillTheScreen(const Pages& frames) {
  for (const Image& frame : frames) {
    if (FrameOffset(frame.get(), "FrameLeft") != 0 || FrameOffset(frame.get(), "FrameTop") != 0 ||
        FreeImage_GetWidth(frame.get()) != FreeImage_GetWidth(frames[0].get()) ||
        FreeImage_GetHeight(frame.get()) != FreeImage_GetHeight(frames[0].get())) {
      return false;
    }
  }
  return true;
}

// Whether the turn `options` ask for gives `picture` corners: a turn by
// the shears, or one straightening it, by an angle not known before.
bool TurnHasCorners(FIBITMAP* picture, const RunOptions& options) {
  return options.skew == SkewUse::kStraighten || ZEM_RotationPathFor(picture, options.angle) == ZEM_ROTATE_SHEARS;
}

// The frames of an animated GIF composed as shown, in place of the stored
// frames `pictures` holds (some smaller than the screen), made into full
// palette frames that show the same, with the colour the turn `options`
// ask for gives their corners (see MakeGifFrames). False with `reason` set
// when they cannot be read or memory runs out.
bool ComposeGifFrames(DescriptorStream& input, const RunOptions& options, Progress& progress, Pages& pictures,
                      std::string& reason, std::string& warning) {
  const Pages stored = std::move(pictures);
  pictures.clear();
  input.Rewind();
  const int threads = ThreadCount(options.threads);
  if (!LoadPages(input, FIF_GIF, true, pictures, progress, reason, warning, threads)) return false;
  if (MakeGifFrames(pictures, stored, options.Corners(), TurnHasCorners(stored[0].get(), options))) return true;
  reason = "there is not enough memory to make the animation's frames; try a smaller picture";
  return false;
}

// Loads the input's pictures: every page of a multi-page TIFF, every frame
// of an animated GIF as it is shown, every picture of an icon file, when
// the output is a TIFF that can hold them all; for an output in the same
// animated format (a GIF's), every stored frame when each covers the whole
// picture, and otherwise every frame as it is shown, made a full palette
// frame; otherwise the one picture (the first page or frame), saying how
// many are left out. `fif` is set to the input's format. False after
// reporting a failure.
bool ReadPictures(const PictureJob& job, DescriptorStream& input, Progress& progress, Pages& pictures,
                  FREE_IMAGE_FORMAT& fif) {
  std::string reason, warning;
  const int frames = FrameCountOf(input, job.inputName, fif);
  if (fif == FIF_GIF && !GifFramesFitTheScreen(input, reason)) {
    ReportFailure(job.inputName, reason);
    return false;
  }
  // Loading has come as far as the share of the file's bytes read; it is
  // done only once the decoder has given the picture.
  struct stat file;
  const double bytes = fstat(job.inputFd, &file) == 0 && file.st_size > 0 ? double(file.st_size) : 0;
  if (bytes > 0) {
    input.WatchReads([bytes](std::uint64_t read) { ReportProgress(Stage::kLoading, std::min(0.99, read / bytes)); });
  }
  const PageUse pages = FormatRow(job.outputFormat).pages;
  const bool sameAnimation = pages == PageUse::kFrames && fif == job.outputFormat;
  const bool every = frames > 1 && (pages == PageUse::kEvery || sameAnimation);
  const int threads = ThreadCount(job.options->threads);
  const bool loaded = every ? LoadPages(input, fif, !sameAnimation, pictures, progress, reason, warning, threads)
                            : Keep(LoadInput(input, job.inputName, progress, reason, warning, threads), pictures);
  input.WatchReads(nullptr);
  if (!loaded) {
    ReportFailure(job.inputName, reason);
    return false;
  }
  AddWhatTheReaderLeft(input, fif, pictures);
  if (every && sameAnimation && !FramesFillTheScreen(pictures) &&
      !ComposeGifFrames(input, *job.options, progress, pictures, reason, warning)) {
    ReportFailure(job.inputName, reason);
    return false;
  }
  if (pictures.size() == 1 && frames > 1) {
    const std::string left = std::to_string(frames - 1) + " left out";
    if (pages == PageUse::kEvery) {
      ReportWarning(job.inputName, "only the first of its " + std::to_string(frames) + " frames is turned; " + left);
    } else {
      ReportWarning(job.outputName, "holds one picture, so only the first of the input's " + std::to_string(frames) +
                                        " pages is turned and written (" + left + "); write a TIFF to keep them all");
    }
  }
  if (!warning.empty()) ReportWarning(job.inputName, warning);
  return true;
}

std::string PageReason(const Pages& pictures, std::size_t page, const std::string& reason) {
  return pictures.size() > 1 ? "page " + std::to_string(page + 1) + ": " + reason : reason;
}

// Makes every picture ready to be turned, in place of the one read; a page
// that cannot be made ready fails the whole run, before any is turned.
bool PreparePages(const PictureJob& job, const Turn& turn, Pages& sources, std::vector<ReadyPage>& ready) {
  for (std::size_t i = 0; i < sources.size(); ++i) {
    std::string reason;
    ReadyPage page;
    if (!PreparePage(sources[i], turn, page, reason)) {
      ReportFailure(job.inputName, PageReason(sources, i, reason));
      return false;
    }
    if (page.upUnsure) {
      ReportWarning(job.inputName, PageReason(sources, i, "which way is up is unsure; turned by the skew alone"));
    }
    ready.push_back(std::move(page));
  }
  return true;
}

// The angle line, unless the run is quiet; false after reporting a
// failure to print it.
bool SayTheAngle(const PictureJob& job) {
  if (job.options->quiet) return true;
  std::fprintf(MessageStream(), "Using ZEM_RotateClassic, angle = %.2f\n", job.options->angle);
  std::string reason;
  if (FlushStandardOutput(reason)) return true;
  ReportFailure(kStandardOutput, reason);
  return false;
}

// The system's line, once the turn goes ahead: the angle, or for pages
// straightened, each page's own angle. False after reporting a failure to
// write it.
bool SayTheAngles(const PictureJob& job, const std::vector<ReadyPage>& ready) {
  if (job.options->skew != SkewUse::kStraighten) return SayTheAngle(job);
  if (job.options->quiet) return true;
  for (const ReadyPage& page : ready) {
    std::fprintf(MessageStream(), "Using ZEM_RotateClassic, angle = %.2f\n", page.angle);
  }
  std::string reason;
  if (FlushStandardOutput(reason)) return true;
  ReportFailure(kStandardOutput, reason);
  return false;
}

// Turns every picture made ready, letting go of each as it is done with.
bool TurnPictures(const PictureJob& job, const Turn& turn, std::vector<ReadyPage>& ready, TurnedPages& results) {
  for (std::size_t i = 0; i < ready.size(); ++i) {
    std::string reason;
    TurnedPage rotated = TurnReadyPage(ready[i], turn, reason);
    if (!rotated.picture) {
      ReportFailure(job.inputName, ready.size() > 1 ? "page " + std::to_string(i + 1) + ": " + reason : reason);
      return false;
    }
    ready[i].picture.reset();
    results.push_back(std::move(rotated));
    ReportProgress(Stage::kTurning, double(i + 1) / double(ready.size()));
  }
  return true;
}

// --find-skew (with --verbose, how sure each is after it) or
// --find-orientation: the skew or the quarter turn that makes the text
// upright of every page, one line each on standard output; nothing is
// written. A page without a skew fails the run, after the others.
int PrintFindings(const PictureJob& job, const Pages& sources) {
  int status = 0;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    std::string reason;
    ZEM_PageFinding finding{};
    if (!ReadPage(sources[i].get(), finding, reason)) {
      status = ReportFailure(job.inputName, PageReason(sources, i, reason));
      continue;
    }
    std::string line = SkewText(finding.angle);
    if (job.options->verbose) line += " " + ConfidenceText(finding.confidence);
    if (job.options->skew == SkewUse::kFindUp) line = UprightText(finding.quarter_turn);
    std::printf("%s\n", line.c_str());
  }
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    return ReportFailure(kStandardOutput, std::string("cannot write: ") + std::strerror(errno ? errno : EIO));
  }
  return status;
}

// Writes the results into the output descriptor with the format's save
// `flags`: every page into a TIFF, every frame into an animated GIF, the
// one picture into any other format. A profile that a PNG cannot carry is
// left out, saying so. False after reporting a failure.
bool WriteResults(const PictureJob& job, Progress& progress, int flags, const TurnedPages& results) {
  const OutputFormat& format = FormatRow(job.outputFormat);
  if (format.takesProfile && !format.takesProfile(results[0].picture.get())) {
    ReportWarning(job.outputName, "the picture's colour profile is damaged or does not fit it, and a " +
                                      std::string(format.name) + " cannot carry it; written without it");
    FreeImage_DestroyICCProfile(results[0].picture.get());
  }
  progress.stage = Progress::kWriting;
  ReportProgress(Stage::kWriting, 0);
  std::string reason;
  bool saved;
  {
    DescriptorStream output(job.outputFd, "w+b");
    std::vector<OutputPage> pages;
    for (const TurnedPage& result : results) pages.push_back(result.Page());
    // A TIFF's strips are the writing's progress (and, for a turn made as it
    // is written, the turning's); the stage is done once the file is.
    auto written = [](double share) { ReportProgress(Stage::kWriting, 0.99 * share); };
    saved = SavePagesToStream(pages, job.outputFormat, flags, output, reason,
                              {job.options->compression, ThreadCount(job.options->threads), written});
  }
  if (!saved) ReportFailure(job.outputName, reason);
  return saved;
}

// The end of a run that wrote its result: what standard output holds
// flushed, the writing done. In a run of many the result goes to disk here,
// on every core at once, so that the supervisor naming it does not wait for
// the disk; the picture's threads go to another picture meanwhile.
int Finish(const PictureJob& job) {
  if (job.gate >= 0) {
    GiveBackThreads(job.gate);
    if (fsync(job.outputFd) != 0) {
      return ReportFailure(job.outputName, std::string("cannot write it to disk: ") + std::strerror(errno));
    }
  }
  std::string reason;
  if (!FlushStandardOutput(reason)) return ReportFailure(kStandardOutput, reason);
  ReportProgress(Stage::kWriting, 1);
  return 0;
}

}  // namespace

int RunPictureJob(const PictureJob& given, Progress& progress) {
  std::string reason;
  DescriptorStream input(given.inputFd, "rb");
  if (!input.IsOpen()) return ReportFailure(given.inputName, "cannot read the file");
  // In a run of many, the picture waits for its share of memory and threads.
  PictureJob job = given;
  RunOptions granted = *given.options;
  if (job.gate >= 0) {
    const PictureNeed need = NeedOf(input, granted, ThreadCount(granted.threads));
    if (!AwaitTurn(job.gate, need, granted.threads)) return kStatusFailed;
    job.options = &granted;
  }
  progress.stage = Progress::kReading;
  ReportProgress(Stage::kLoading, 0);
  const LosslessTurn lossless =
      AsksForLosslessTurn(job) ? TurnLosslessly(job, input, progress) : LosslessTurn::kNotMade;
  if (lossless == LosslessTurn::kFailed) return kStatusFailed;
  if (lossless == LosslessTurn::kWritten) return SayTheAngle(job) ? Finish(job) : kStatusFailed;
  Pages sources;
  FREE_IMAGE_FORMAT inputFormat = FIF_UNKNOWN;
  if (!ReadPictures(job, input, progress, sources, inputFormat)) return kStatusFailed;
  ReportProgress(Stage::kLoading, 1);
  const int inputQuality = inputFormat == FIF_JPEG ? JpegQuality(input) : 0;
  const int saveFlags = SaveFlagsFor(job.outputFormat, ChosenQuality(job.options->quality, inputQuality));
  if (job.options->quality > 0 && FormatRow(job.outputFormat).quality == QualityUse::kNone) {
    ReportWarning(job.outputName, ShortOption(Option::kQuality) +
                                      " is left unused: " + FormatRow(job.outputFormat).name +
                                      " has no quality to set (it is written as it would be without it)");
  }

  progress.stage = Progress::kRotating;
  const SkewUse skew = job.options->skew;
  if (skew == SkewUse::kFind || skew == SkewUse::kFindUp) return PrintFindings(job, sources);
  const Turn turn{*job.options, job.outputFormat, ThreadCount(job.options->threads)};
  std::vector<ReadyPage> ready;
  if (!PreparePages(job, turn, sources, ready)) return kStatusFailed;
  sources.clear();
  if (!SayTheAngles(job, ready)) return kStatusFailed;
  ReportProgress(Stage::kTurning, 0);
  TurnedPages results;
  if (!TurnPictures(job, turn, ready, results)) return kStatusFailed;
  ready.clear();

  if (!WriteResults(job, progress, saveFlags, results)) return kStatusFailed;
  results.clear();
  return Finish(job);
}
