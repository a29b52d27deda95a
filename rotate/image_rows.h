// How the engine finds and copies the pixels of the library's images.
//
// Images are stored bottom-up: stored row 0 is the bottom row as displayed.
// Pixel (x, y) is column x (0 at the left) of stored row y (0 at the
// bottom).
#ifndef ZEM_ROTATE_IMAGE_ROWS_H
#define ZEM_ROTATE_IMAGE_ROWS_H

#include <FreeImage.h>

#include <cassert>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace zem {

// Pixels of a row are read and written eight bytes at a time, the first in
// memory as the lowest byte of a 64-bit word.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the engine is written for little-endian machines");

// Start of stored row `row`, computed in 64-bit arithmetic so that pictures
// of more than 2 GiB are addressed correctly.
template <class Byte>
inline Byte* RowAt(Byte* bits, unsigned pitch, long long row) {
  return bits + static_cast<std::ptrdiff_t>(pitch) * static_cast<std::ptrdiff_t>(row);
}

// Calls job(std::integral_constant<unsigned, B>()) for a pixel of B bytes,
// so that each pixel size gets a copy loop of its own.
template <class Job>
void WithPixelBytes(unsigned bytes, Job job) {
  switch (bytes) {
    case 1: return job(std::integral_constant<unsigned, 1>());
    case 2: return job(std::integral_constant<unsigned, 2>());
    case 3: return job(std::integral_constant<unsigned, 3>());
    case 4: return job(std::integral_constant<unsigned, 4>());
    case 6: return job(std::integral_constant<unsigned, 6>());
    case 8: return job(std::integral_constant<unsigned, 8>());
    case 12: return job(std::integral_constant<unsigned, 12>());
    default: assert(bytes == 16); return job(std::integral_constant<unsigned, 16>());
  }
}

// Asks the memory for the cache lines of `bytes` bytes from `from` ahead of
// reading (or, with ForWriting, writing) them: rows are far apart in
// memory, and the shears read or write only a few cache lines of each.
template <int ForWriting = 0>
inline void Prefetch(const BYTE* from, long long bytes) {
  for (long long j = 0; j < bytes; j += 64) __builtin_prefetch(from + j, ForWriting);
  __builtin_prefetch(from + bytes - 1, ForWriting);
}

// Releases an image the engine made when it goes out of scope, unless it
// is handed on with release().
struct Unloader {
  void operator()(FIBITMAP* image) const { FreeImage_Unload(image); }
};
using OwnedImage = std::unique_ptr<FIBITMAP, Unloader>;

// The bytes of the pixel block of a width x height image of `bpp` bits per
// pixel, as the library lays it out: rows padded to a multiple of 4 bytes.
inline unsigned long long PixelBlockBytes(long long width, long long height, unsigned bpp) {
  const unsigned long long pitch = (static_cast<unsigned long long>(width) * bpp + 31) / 32 * 4;
  return pitch * static_cast<unsigned long long>(height);
}

}  // namespace zem

#endif
