#include "tiff/tiff_reader.h"

#include "tiff/library_header.h"
#include "tiff/tiff_band_reader.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace {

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

// The bands handed out one at a time to whichever thread asks next.
struct Bands {
  std::atomic<std::uint32_t> next{0};
  std::atomic<bool> failed{false};
  std::uint32_t count = 0;
};

// Decodes bands until none are left or one fails, through `tiff`.
void DecodeBands(TIFF* tiff, const std::string& errors, const TiffReadPlan& plan, FIBITMAP* picture, Bands& bands) {
  BandReader reader(tiff, plan, picture);
  for (;;) {
    if (bands.failed.load(std::memory_order_relaxed)) return;
    const std::uint32_t band = bands.next.fetch_add(1, std::memory_order_relaxed);
    if (band >= bands.count) return;
    if (!reader.Read(band) || !errors.empty()) {
      bands.failed = true;
      return;
    }
  }
}

// A thread of its own: its own handle at the page.
void DecodeOnThread(TiffBytes bytes, std::uint64_t directory, const TiffReadPlan& plan, FIBITMAP* picture,
                    Bands& bands) {
  const TiffReading reading(bytes, directory);
  if (!reading.Tiff() || !reading.Errors().empty()) {
    bands.failed = true;
    return;
  }
  DecodeBands(reading.Tiff(), reading.Errors(), plan, picture, bands);
}

bool DecodeAll(const TiffReading& first, TiffBytes bytes, std::uint64_t directory, const TiffReadPlan& plan,
               FIBITMAP* picture, int threads) {
  Bands bands;
  bands.count = BandCount(plan);
  const unsigned helpers = unsigned(std::max(0, std::min<int>(threads, int(bands.count)) - 1));
  std::vector<std::thread> team;
  try {
    team.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) {
      team.emplace_back(DecodeOnThread, bytes, directory, std::cref(plan), picture, std::ref(bands));
    }
  } catch (const std::exception&) {
    // Fewer threads decode: the same bands, the same picture.
  }
  DecodeBands(first.Tiff(), first.Errors(), plan, picture, bands);
  for (std::thread& thread : team) thread.join();
  return !bands.failed;
}

}  // namespace

FIBITMAP* ReadTiffPage(TiffBytes bytes, std::uint64_t directory, int threads, StoredResolution& resolution) {
  const TiffReading first(bytes, directory);
  if (!first.Tiff() || !first.Errors().empty()) return nullptr;
  resolution = ResolutionOf(first.Tiff());
  TiffReadPlan plan;
  if (!PlanTiffRead(first.Tiff(), plan)) return nullptr;
  Picture picture = Allocate(plan);
  if (!picture || !DecodeAll(first, bytes, directory, plan, picture.get(), threads)) return nullptr;
  if (!TakeLibraryHeader(bytes, directory, picture.get())) return nullptr;
  return picture.release();
}
