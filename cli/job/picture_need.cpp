/*
 * Works out what a picture will cost from its header, then trades that estimate for a thread count
 * over the gate socket. AwaitTurn sends the need as raw struct bytes and blocks for a 32-bit
 * count; GiveBackThreads later writes one byte on the same socket. Both ends must therefore agree
 * on the layout and order of these messages.
 */
#include "job/picture_need.h"

#include "image/image.h"
#include "job/library_messages.h"

#include <unistd.h>

#include <cerrno>

namespace {

const double kStraightenedBy = 45.0;

// Writes or reads all of `size` bytes.
bool WriteAll(int fd, const void* data, std::size_t size) {
  for (const char* at = static_cast<const char*>(data); size > 0;) {
    // One call may move only part of the data, so the loop goes on from where it stopped; a
    // signal's interruption is retried.
    const ssize_t done = write(fd, at, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    at += done;
    size -= std::size_t(done);
  }
  return true;
}

bool ReadAll(int fd, void* data, std::size_t size) {
  for (char* at = static_cast<char*>(data); size > 0;) {
    const ssize_t done = read(fd, at, size);
    if (done < 0 && errno == EINTR) continue;
    // Zero means the other end has closed, so a partly filled buffer is given up too.
    if (done <= 0) return false;
    at += done;
    size -= std::size_t(done);
  }
  return true;
}

}  // namespace

PictureNeed NeedOf(DescriptorStream& input, const RunOptions& options, int threads) {
  PictureNeed need;
  QuietLibrary quiet;
  const FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromHandle(input.IO(), input.Handle(), 0);
  input.Rewind();
  if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsNoPixels(fif)) return need;
  const Image header(FreeImage_LoadFromHandle(fif, input.IO(), input.Handle(), FIF_LOAD_NOPIXELS));
  input.Rewind();
  if (!header) return need;
  const unsigned height = FreeImage_GetHeight(header.get());
  // Widened before multiplying: 70000 x 70000 is 4,900,000,000, more than 32 bits hold.
  need.pixels = std::uint64_t(FreeImage_GetWidth(header.get())) * height;
  const ZEM_RotateOptions turn{options.Corners(), threads, options.filter};
  const double angle = options.skew == SkewUse::kStraighten ? options.angle + kStraightenedBy : options.angle;
  // The largest window is never bigger than the picture, so that of the
  // same size bounds it without its search.
  const ZEM_CropKind crop = options.crop == Crop::kNone ? ZEM_CROP_NONE : ZEM_CROP_SAME;
  ZEM_TurnPlan plan{};
  const bool planned = ZEM_PlanTurn(header.get(), angle, &turn, crop, &plan) == ZEM_STATUS_OK;
  // The pitch counts row padding: 101 pixels of 24 bits take 304 bytes, not 303. Without a plan
  // only the picture itself is counted.
  need.bytes = std::uint64_t(FreeImage_GetPitch(header.get())) * height + (planned ? plan.bytes : 0);
  return need;
}

void GiveBackThreads(int gate) {
  const char done = 0;
  if (!WriteAll(gate, &done, sizeof done)) {
    // The supervisor is gone; the worker ends by itself.
  }
}

bool AwaitTurn(int gate, const PictureNeed& need, int& threads) {
  std::int32_t granted = 0;
  // `threads` keeps its old value on any failure; a count below 1 is taken as a refusal.
  if (!WriteAll(gate, &need, sizeof need) || !ReadAll(gate, &granted, sizeof granted) || granted < 1) return false;
  threads = granted;
  return true;
}
