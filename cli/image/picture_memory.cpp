#include "image/picture_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace {

const std::size_t kHugePage = std::size_t(2) << 20;
// Smaller pictures are the library's own: clearing them costs little, and
// memory of their own would take a whole huge page each.
const std::uint64_t kLeastOwnBytes = std::uint64_t(4) << 20;

// A piece of memory of the program's own, at whole huge pages.
struct Pixels {
  void* start = nullptr;
  std::size_t bytes = 0;
};

// The pictures made here, and their pixels: the library frees a picture's
// header but not memory it was handed.
struct Owned {
  std::mutex mutex;
  std::vector<std::pair<FIBITMAP*, Pixels>> pictures;
};

Owned& Registry() {
  static Owned* owned = new Owned;  // never destroyed: a picture may be released as the program ends
  return *owned;
}

// `bytes` rounded up to whole huge pages, at a huge page's boundary (so
// that the system can back it by huge pages), untouched: the system gives
// fresh anonymous pages as zeros when they are first touched.
Pixels Map(std::size_t bytes) {
  Pixels pixels;
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  if (rounded < bytes) return pixels;
  void* mapped = mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return pixels;
  const auto at = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (at + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > at) munmap(mapped, aligned - at);
  if (aligned + rounded < at + rounded + kHugePage) {
    munmap(reinterpret_cast<void*>(aligned + rounded), at + rounded + kHugePage - aligned - rounded);
  }
  pixels.start = reinterpret_cast<void*>(aligned);
  pixels.bytes = rounded;
  madvise(pixels.start, pixels.bytes, MADV_HUGEPAGE);  // a hint: without it the pages are small
  return pixels;
}

}  // namespace

Image UntouchedPicture(FREE_IMAGE_TYPE type, unsigned width, unsigned height, unsigned bpp, unsigned red_mask,
                       unsigned green_mask, unsigned blue_mask) {
  const std::uint64_t pitch = (std::uint64_t(width) * bpp + 31) / 32 * 4;
  const std::uint64_t bytes = pitch * height;
  if (width == 0 || height == 0 || pitch > 0x7FFFFFFF || height > 0x7FFFFFFF || bytes > SIZE_MAX / 2) return nullptr;
  if (bytes < kLeastOwnBytes) {
    return Image(FreeImage_AllocateT(type, int(width), int(height), int(bpp), red_mask, green_mask, blue_mask));
  }
  const Pixels pixels = Map(std::size_t(bytes));
  if (!pixels.start) return nullptr;
  Image picture(FreeImage_ConvertFromRawBitsEx(FALSE, static_cast<BYTE*>(pixels.start), type, int(width),
                                               int(height), int(pitch), bpp, red_mask, green_mask, blue_mask,
                                               FALSE));
  if (!picture || FreeImage_GetBits(picture.get()) != pixels.start || FreeImage_GetPitch(picture.get()) != pitch) {
    picture.reset();
    munmap(pixels.start, pixels.bytes);
    return picture;
  }
  Owned& owned = Registry();
  try {
    const std::lock_guard<std::mutex> lock(owned.mutex);
    owned.pictures.emplace_back(picture.get(), pixels);
  } catch (const std::exception&) {
    picture.reset();
    munmap(pixels.start, pixels.bytes);
  }
  return picture;
}

void ReleasePicture(FIBITMAP* picture) {
  if (!picture) return;
  Pixels pixels;
  {
    Owned& owned = Registry();
    const std::lock_guard<std::mutex> lock(owned.mutex);
    const auto found = std::find_if(owned.pictures.begin(), owned.pictures.end(),
                                    [&](const std::pair<FIBITMAP*, Pixels>& entry) { return entry.first == picture; });
    if (found != owned.pictures.end()) {
      pixels = found->second;
      owned.pictures.erase(found);
    }
  }
  FreeImage_Unload(picture);
  if (pixels.start) munmap(pixels.start, pixels.bytes);
}
