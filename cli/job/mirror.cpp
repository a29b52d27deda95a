/*
 * Clones the picture and reverses each row of the clone in place, swapping pixels from both ends
 * inward, so the caller's image stays untouched. Depths of 1 and 4 bits go through shifts and
 * masks, the others move as whole bytes.
 */
#include "job/mirror.h"

#include <algorithm>
#include <cstring>

namespace {

// Pixels narrower than a byte: `bits` of them (1 or 4) packed from the
// most significant end.
unsigned PackedAt(const BYTE* row, unsigned x, unsigned bits) {
  // At 4 bits, pixel 3 is in byte 1 with shift 8 - 4 * 2 = 0, the low half.
  const unsigned perByte = 8 / bits, shift = 8 - bits * (x % perByte + 1);
  return (row[x / perByte] >> shift) & ((1u << bits) - 1);
}

void PutPacked(BYTE* row, unsigned x, unsigned bits, unsigned value) {
  const unsigned perByte = 8 / bits, shift = 8 - bits * (x % perByte + 1);
  const unsigned mask = ((1u << bits) - 1) << shift;
  row[x / perByte] = static_cast<BYTE>((row[x / perByte] & ~mask) | (value << shift));
}

void MirrorRow(BYTE* row, unsigned width, unsigned bpp) {
  if (bpp < 8) {
    for (unsigned x = 0, y = width - 1; x < y; ++x, --y) {
      // Both pixels can share a byte, so PutPacked keeps the neighbouring bits; an odd width
      // leaves the middle pixel in place.
      const unsigned left = PackedAt(row, x, bpp);
      PutPacked(row, x, bpp, PackedAt(row, y, bpp));
      PutPacked(row, y, bpp, left);
    }
    return;
  }
  const unsigned bytes = bpp / 8;
  // Holds one pixel of the widest depth that MirroredLeftRight lets through, 128 bits.
  BYTE held[16];
  for (unsigned x = 0, y = width - 1; x < y; ++x, --y) {
    std::memcpy(held, row + x * bytes, bytes);
    std::memcpy(row + x * bytes, row + y * bytes, bytes);
    std::memcpy(row + y * bytes, held, bytes);
  }
}

}  // namespace

FIBITMAP* MirroredLeftRight(FIBITMAP* image) {
  FIBITMAP* copy = FreeImage_Clone(image);
  if (!copy) return nullptr;
  const unsigned bpp = FreeImage_GetBPP(copy), width = FreeImage_GetWidth(copy);
  const bool packed = bpp == 1 || bpp == 4, whole = bpp % 8 == 0 && bpp >= 8 && bpp <= 128;
  if (!packed && !whole) {
    FreeImage_Unload(copy);
    return nullptr;
  }
  for (unsigned y = 0; y < FreeImage_GetHeight(copy); ++y) MirrorRow(FreeImage_GetScanLine(copy, y), width, bpp);
  return copy;
}
