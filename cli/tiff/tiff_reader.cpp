#include "tiff/tiff_reader.h"

#include "tiff/library_header.h"
#include "tiff/tiff_band_reader.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

const std::uint64_t kPixelBytesPerThread = std::uint64_t(1) << 18;

struct Release {
  void operator()(FIBITMAP* picture) const { FreeImage_Unload(picture); }
};
using Picture = std::unique_ptr<FIBITMAP, Release>;

StoredResolution ResolutionOf(TIFF* tiff) {
  std::uint16_t unit = RESUNIT_INCH;
  float x = 0, y = 0;
  StoredResolution resolution;
  if (TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit) && unit == RESUNIT_INCH &&
      TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y)) {
    resolution.x = x;
    resolution.y = y;
  }
  return resolution;
}

Picture Allocate(const TiffReadPlan& plan) {
  const bool colour = plan.type == FIT_BITMAP && plan.bpp >= 24;
  return Picture(FreeImage_AllocateT(plan.type, int(plan.width), int(plan.height), int(plan.bpp),
                                     colour ? FI_RGBA_RED_MASK : 0, colour ? FI_RGBA_GREEN_MASK : 0,
                                     colour ? FI_RGBA_BLUE_MASK : 0));
}

// The bands handed out one at a time to whichever thread asks next, and
// how many are done, for the calling thread to tell.
struct Bands {
  std::atomic<std::uint32_t> next{0};
  std::atomic<bool> failed{false};
  std::uint32_t count = 0;
  std::uint64_t storedBytes = 0;  // of all the strips or tiles in the file

  std::mutex mutex;
  std::condition_variable changed;
  std::uint32_t done = 0;       // bands decoded
  unsigned helpersLeft = 0;     // helper threads still decoding
  std::uint32_t told = 0;       // bands done that the calling thread has told of

  void Done() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      ++done;
    }
    changed.notify_one();
  }
  void HelperEnds() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      --helpersLeft;
    }
    changed.notify_one();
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

std::uint64_t StoredBytes(TIFF* tiff, std::uint64_t fileBytes) {
  std::uint64_t bytes = 0;
  const std::uint32_t blocks = TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  for (std::uint32_t i = 0; i < blocks && bytes < fileBytes; ++i) bytes += TIFFGetStrileByteCount(tiff, i);
  return std::min(bytes, fileBytes);
}

// Decodes bands until none are left or one fails, through `tiff`; on the
// calling thread, tells `decoded` (when given) how far all threads have
// come after each of its own.
void DecodeBands(TIFF* tiff, const std::string& errors, const TiffReadPlan& plan, FIBITMAP* picture, Bands& bands,
                 const std::function<void(std::uint64_t)>& decoded = nullptr) {
  BandReader reader(tiff, plan, picture);
  for (;;) {
    if (bands.failed.load(std::memory_order_relaxed)) return;
    const std::uint32_t band = bands.next.fetch_add(1, std::memory_order_relaxed);
    if (band >= bands.count) return;
    if (!reader.Read(band) || !errors.empty()) {
      bands.failed = true;
      return;
    }
    bands.Done();
    if (decoded) bands.Tell(decoded);
  }
}

// A thread of its own: its own handle at the page.
void DecodeOnThread(TiffBytes bytes, std::uint64_t directory, const TiffReadPlan& plan, FIBITMAP* picture,
                    Bands& bands) {
  const TiffReading reading(bytes, directory);
  if (!reading.Tiff() || !reading.Errors().empty()) {
    bands.failed = true;
  } else {
    DecodeBands(reading.Tiff(), reading.Errors(), plan, picture, bands);
  }
  bands.HelperEnds();
}

// Once the calling thread has no band left to take: tells `decoded` how
// far the helpers come until they end.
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
}

bool DecodeAll(const TiffReading& first, TiffBytes bytes, std::uint64_t directory, const TiffReadPlan& plan,
               FIBITMAP* picture, int threads, const std::function<void(std::uint64_t)>& decoded) {
  Bands bands;
  bands.count = BandCount(plan);
  bands.storedBytes = StoredBytes(first.Tiff(), bytes.size);
  // A thread for each band at most, and for each kPixelBytesPerThread of
  // the picture: a small page is read on few threads, or on one.
  const std::uint64_t pixelBytes = std::uint64_t(FreeImage_GetPitch(picture)) * plan.height;
  const std::uint64_t most = std::min<std::uint64_t>(bands.count, pixelBytes / kPixelBytesPerThread + 1);
  const unsigned helpers = unsigned(std::max<std::int64_t>(0, std::int64_t(std::min<std::uint64_t>(std::uint64_t(std::max(threads, 1)), most)) - 1));
  std::vector<std::thread> team;
  try {
    team.reserve(helpers);
  } catch (const std::exception&) {
  }
  for (unsigned i = 0; i < helpers && team.size() < team.capacity(); ++i) {
    {
      const std::lock_guard<std::mutex> lock(bands.mutex);
      ++bands.helpersLeft;
    }
    try {
      team.emplace_back(DecodeOnThread, bytes, directory, std::cref(plan), picture, std::ref(bands));
    } catch (const std::exception&) {
      // Fewer threads decode: the same bands, the same picture.
      const std::lock_guard<std::mutex> lock(bands.mutex);
      --bands.helpersLeft;
      break;
    }
  }
  DecodeBands(first.Tiff(), first.Errors(), plan, picture, bands, decoded);
  FollowHelpers(bands, decoded);
  for (std::thread& thread : team) thread.join();
  return !bands.failed;
}

}  // namespace

FIBITMAP* ReadTiffPage(TiffBytes bytes, std::uint64_t directory, int threads, StoredResolution& resolution,
                       const std::function<void(std::uint64_t)>& decoded) {
  const TiffReading first(bytes, directory);
  if (!first.Tiff() || !first.Errors().empty()) return nullptr;
  resolution = ResolutionOf(first.Tiff());
  TiffReadPlan plan;
  if (!PlanTiffRead(first.Tiff(), plan)) return nullptr;
  Picture picture = Allocate(plan);
  if (!picture || !DecodeAll(first, bytes, directory, plan, picture.get(), threads, decoded)) return nullptr;
  if (!TakeLibraryHeader(bytes, directory, picture.get())) return nullptr;
  return picture.release();
}
