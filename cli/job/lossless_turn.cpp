/*
 * Turns a JPEG by moving its coded data, held in memory from reading to writing. TurnLosslessly
 * folds the camera orientation and the requested angle into one move, hands it to MoveLosslessly,
 * then patches the moved bytes' EXIF and JFIF segments to match before writing them out. Until the
 * move succeeds, each way out is kNotMade with nothing written or reported, so the caller can
 * still go on another way.
 */
#include "job/lossless_turn.h"

#include "job/exif_block.h"
#include "job/load_image.h"
#include "job/load_jpeg.h"
#include "job/orientation.h"
#include "job/save_output.h"
#include "job/thread_count.h"
#include "jpeg/jpeg_markers.h"
#include "jpeg/jpeg_transform.h"
#include "text/report.h"

#include "zem_rotate.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

// The quarter turns the engine makes of `header`'s picture turned by
// `angle`, when it makes a copy or an exact quarter turn of it; false
// otherwise.
bool QuarterTurnsOf(FIBITMAP* header, double angle, int& quarterTurns) {
  const ZEM_RotationPath path = ZEM_RotationPathFor(header, angle);
  if (path != ZEM_ROTATE_COPY && path != ZEM_ROTATE_EXACT) return false;
  // The remainder keeps the angle's sign: 450 leaves 90 and gives 1, while -90 gives -1.
  quarterTurns = path == ZEM_ROTATE_COPY ? 0 : int(std::lround(std::fmod(angle, 360.0) / 90.0));
  return true;
}

// Sets the EXIF orientation of every EXIF block in `file` to 1, dropping a
// block that cannot say so.
void SetExifUpright(std::vector<std::uint8_t>& file) {
  const std::vector<JpegSegment> segments = HeaderSegments(file.data(), file.size());
  // Goes from the last segment to the first: erasing one shifts the bytes after it, and the
  // offsets of those still to visit stay right.
  for (auto segment = segments.rbegin(); segment != segments.rend(); ++segment) {
    if (!IsExifSegment(file.data(), *segment)) continue;
    if (SetBlockOrientationToUpright(file.data() + segment->DataStart(), segment->DataLength())) continue;
    file.erase(file.begin() + long(segment->start), file.begin() + long(segment->start + segment->length));
  }
}

// Exchanges the horizontal and vertical density of the JFIF segment, if any.
void ExchangeDensities(std::vector<std::uint8_t>& file) {
  for (const JpegSegment& segment : HeaderSegments(file.data(), file.size())) {
    std::uint8_t* data = file.data() + segment.DataStart();
    if (segment.marker != 0xE0 || segment.DataLength() < 12 || std::memcmp(data, "JFIF\0", 5) != 0) continue;
    // The densities are two-byte values at offsets 8 and 10, so exchanging them bytewise keeps
    // each one's byte order: 00 48 01 2C becomes 01 2C 00 48.
    std::swap(data[8], data[10]);
    std::swap(data[9], data[11]);
  }
}

}  // namespace

bool AsksForLosslessTurn(const PictureJob& job) {
  const RunOptions& options = *job.options;
  return job.outputFormat == FIF_JPEG && options.quality == 0 && options.skew == SkewUse::kNone &&
         options.crop == Crop::kNone;
}

LosslessTurn TurnLosslessly(const PictureJob& job, DescriptorStream& input, Progress& progress) {
  FREE_IMAGE_FORMAT fif = FIF_UNKNOWN;
  if (FrameCountOf(input, job.inputName, fif) != 1 || fif != FIF_JPEG) return LosslessTurn::kNotMade;
  std::vector<std::uint8_t> file = WholeFile(input);
  const std::string dropped = DropUnsoundExif(file);
  const Image header = JpegHeaderPicture(file);
  int quarterTurns = 0;
  if (!header || !QuarterTurnsOf(header.get(), job.options->angle, quarterTurns)) return LosslessTurn::kNotMade;
  const JpegMove move = WholeMove(CameraOrientation(header.get()), quarterTurns);
  std::vector<std::uint8_t> moved;
  std::string why;
  if (!MoveLosslessly(file, move, ThreadCount(job.options->threads), moved, why)) return LosslessTurn::kNotMade;
  file.clear();
  // The move has already applied the orientation; a tag still asking for it would make viewers
  // turn the picture again.
  SetExifUpright(moved);
  if (MovesOnItsSide(move)) ExchangeDensities(moved);
  if (!dropped.empty()) ReportWarning(job.inputName, dropped);
  progress.stage = Progress::kWriting;
  std::string reason;
  DescriptorStream output(job.outputFd, "w+b");
  if (SaveBytesToStream(moved, output, reason)) return LosslessTurn::kWritten;
  ReportFailure(job.outputName, reason);
  return LosslessTurn::kFailed;
}
