#include "tiff/tiff_band_team.h"

#include "image/picture_memory.h"
#include "tiff/tiff_band_reader.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A thread for each band at most, and for each this many bytes of the
// picture: a small page is read on few threads, or on one.
const std::uint64_t kPixelBytesPerThread = std::uint64_t(1) << 18;
const std::uint64_t kRunBytes = std::uint64_t(1) << 18;

// The picture of `plan`, its rows untouched until the decoding threads
// fill them, or none when memory runs out (or the library would make it of
// another size).
Image Allocate(const TiffReadPlan& plan) {
  const bool colour = plan.type == FIT_BITMAP && plan.bpp >= 24;
  Image picture(UntouchedPicture(plan.type, plan.width, plan.height, plan.bpp, colour ? FI_RGBA_RED_MASK : 0,
                                 colour ? FI_RGBA_GREEN_MASK : 0, colour ? FI_RGBA_BLUE_MASK : 0));
  if (picture &&
      (FreeImage_GetWidth(picture.get()) != plan.width || FreeImage_GetHeight(picture.get()) != plan.height)) {
    picture.reset();
  }
  return picture;
}

std::uint64_t StoredBytes(TIFF* tiff, std::uint64_t fileBytes) {
  std::uint64_t bytes = 0;
  const std::uint32_t blocks = TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  for (std::uint32_t i = 0; i < blocks && bytes < fileBytes; ++i) bytes += TIFFGetStrileByteCount(tiff, i);
  return std::min(bytes, fileBytes);
}

// The bands handed out one at a time to whichever thread asks next; the
// picture once the calling thread has made it; how many bands are done,
// for the calling thread to tell.
struct Bands {
  std::atomic<std::uint32_t> next{0};
  std::atomic<bool> failed{false};
  std::uint32_t count = 0;
  std::uint32_t run = 1;          // bands a thread takes at a time
  std::uint64_t storedBytes = 0;  // of all the strips or tiles in the file

  std::mutex mutex;
  std::condition_variable changed;
  FIBITMAP* picture = nullptr;  // set once `made`
  bool made = false;            // the picture is made, or could not be
  std::uint32_t done = 0;       // bands decoded
  unsigned helpersLeft = 0;     // helper threads still decoding
  std::uint32_t told = 0;       // bands done that the calling thread has told of

  void Made(FIBITMAP* made_picture) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      picture = made_picture;
      made = true;
    }
    changed.notify_all();
  }
  FIBITMAP* Picture() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return made; });
    return picture;
  }
  void Done(std::uint32_t bands) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      done += bands;
    }
    changed.notify_all();
  }
  void HelperEnds() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      --helpersLeft;
    }
    changed.notify_all();
  }
  // Tells `decoded` of every count of bands done that it has not yet been
  // told of, in order, so that each step shows even when the calling
  // thread comes late to it. Called on the calling thread, without the
  // lock.
  void Tell(const std::function<void(std::uint64_t)>& decoded) {
    std::uint32_t now;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      now = done;
    }
    for (; told < now; ++told) decoded(std::uint64_t(double(storedBytes) * (told + 1) / count));
  }
};

// Decodes bands through `tiff` until none are left or one fails, each put
// into the picture once it is made; on the calling thread, tells `decoded`
// (when given) how far all threads have come after each of its own.
void DecodeBands(TIFF* tiff, const std::string& errors, const TiffReadPlan& plan, Bands& bands,
                 const std::function<void(std::uint64_t)>& decoded = nullptr) {
  BandReader reader(tiff, plan);
  FIBITMAP* picture = nullptr;
  for (;;) {
    if (bands.failed.load(std::memory_order_relaxed)) return;
    const std::uint32_t first = bands.next.fetch_add(bands.run, std::memory_order_relaxed);
    if (first >= bands.count) return;
    const std::uint32_t end = std::min(bands.count, first + bands.run);
    for (std::uint32_t band = first; band < end; ++band) {
      if (!reader.Decode(band) || !errors.empty()) {
        bands.failed = true;
        return;
      }
      if (!picture && !(picture = bands.Picture())) return;
      reader.Put(picture);
    }
    bands.Done(end - first);
    if (decoded) bands.Tell(decoded);
  }
}

// A thread of its own: its own handle at the page.
void DecodeOnThread(TiffBytes bytes, std::uint64_t directory, const TiffReadPlan& plan, Bands& bands) {
  const TiffReading reading(bytes, directory);
  if (!reading.Tiff() || !reading.Errors().empty()) {
    bands.failed = true;
  } else {
    PrepareForPlan(reading.Tiff(), plan);
    DecodeBands(reading.Tiff(), reading.Errors(), plan, bands);
  }
  bands.HelperEnds();
}

// Once the calling thread has no band left to take: tells `decoded` how
// far the helpers come until they end, and of the bands they finished
// before the calling thread came to them (all of them, when it spent the
// whole decoding making the picture).
void FollowHelpers(Bands& bands, const std::function<void(std::uint64_t)>& decoded) {
  std::unique_lock<std::mutex> lock(bands.mutex);
  while (bands.helpersLeft > 0) {
    bands.changed.wait(lock, [&] { return bands.helpersLeft == 0 || bands.done != bands.told; });
    if (decoded) {
      lock.unlock();
      bands.Tell(decoded);
      lock.lock();
    } else {
      bands.told = bands.done;
    }
  }
  lock.unlock();
  if (decoded) bands.Tell(decoded);
}

// Bands of few rows (a strip a row, as many files have) are taken in runs
// of about kRunBytes, so that the threads seldom meet over the count, but
// each thread still takes several runs.
std::uint32_t RunFor(const TiffReadPlan& plan, std::uint32_t bands, unsigned threads) {
  const std::uint64_t bandBytes = std::max<std::uint64_t>(1, plan.rowBytes * plan.bandRows);
  const std::uint64_t bySize = std::max<std::uint64_t>(1, kRunBytes / bandBytes);
  const std::uint64_t byThreads = std::max<std::uint64_t>(1, bands / (std::uint64_t(threads) * 8));
  return std::uint32_t(std::min(bySize, byThreads));
}

unsigned HelpersFor(const TiffReadPlan& plan, std::uint32_t bands, int threads) {
  const std::uint64_t pixelBytes = (std::uint64_t(plan.width) * plan.bpp + 31) / 32 * 4 * plan.height;
  const std::uint64_t most = std::min<std::uint64_t>(bands, pixelBytes / kPixelBytesPerThread + 1);
  return unsigned(std::min<std::uint64_t>(std::uint64_t(std::max(threads, 1)), most) - 1);
}

// Starts up to `helpers` threads on the bands; fewer when the system makes
// fewer (the same bands, the same picture).
void StartHelpers(std::vector<std::thread>& team, unsigned helpers, TiffBytes bytes, std::uint64_t directory,
                  const TiffReadPlan& plan, Bands& bands) {
  try {
    team.reserve(helpers);
  } catch (const std::exception&) { return; }
  for (unsigned i = 0; i < helpers; ++i) {
    {
      const std::lock_guard<std::mutex> lock(bands.mutex);
      ++bands.helpersLeft;
    }
    try {
      team.emplace_back(DecodeOnThread, bytes, directory, std::cref(plan), std::ref(bands));
    } catch (const std::exception&) {
      const std::lock_guard<std::mutex> lock(bands.mutex);
      --bands.helpersLeft;
      return;
    }
  }
}

}  // namespace

Image DecodePage(const TiffReading& first, TiffBytes bytes, std::uint64_t directory, const TiffReadPlan& plan,
                 int threads, const std::function<void(std::uint64_t)>& decoded) {
  Bands bands;
  bands.count = BandCount(plan);
  bands.storedBytes = StoredBytes(first.Tiff(), bytes.size);
  const unsigned helpers = HelpersFor(plan, bands.count, threads);
  bands.run = RunFor(plan, bands.count, helpers + 1);
  std::vector<std::thread> team;
  StartHelpers(team, helpers, bytes, directory, plan, bands);
  Image picture = Allocate(plan);
  if (!picture) bands.failed = true;
  bands.Made(picture.get());
  if (picture) DecodeBands(first.Tiff(), first.Errors(), plan, bands, decoded);
  FollowHelpers(bands, decoded);
  for (std::thread& thread : team) thread.join();
  if (bands.failed) picture.reset();
  return picture;
}
