// Column shear: moves one column up by offset + weight/256 rows.
//
// The vertical counterpart of the row shear: destination row y + offset
// receives p(y) - left(y) + left(y - 1), with left = (p * weight) >> 8 and
// left(-1) = 0, each byte on its own. Rows 0..offset and those above the run
// are background.
#include "rotate_internal.h"

#include <algorithm>
#include <cstring>

namespace zem {

void ShearColumn(FIBITMAP* source, FIBITMAP* destination, int column,
                 int offset, int weight, int background) {
  const unsigned bpp = FreeImage_GetBPP(source);
  if (bpp != 8 && bpp != 24 && bpp != 32) return;

  const unsigned bytes = FreeImage_GetLine(source) / FreeImage_GetWidth(source);
  const long long sourceHeight = FreeImage_GetHeight(source);
  const long long destinationHeight = FreeImage_GetHeight(destination);
  const unsigned sourcePitch = FreeImage_GetPitch(source);
  const unsigned destinationPitch = FreeImage_GetPitch(destination);
  BYTE* in = FreeImage_GetBits(source) + std::size_t(column) * bytes;
  BYTE* out = FreeImage_GetBits(destination) + std::size_t(column) * bytes;
  const unsigned w = static_cast<unsigned>(weight) & 0xFF;

  // Walk up the column; rows that fall below the destination still hand
  // their left part to the row above, rows above it are dropped.
  unsigned carry[4] = {0, 0, 0, 0};
  const long long stop = std::min(sourceHeight, destinationHeight - offset);
  for (long long y = 0; y < stop; ++y) {
    const BYTE* pixel = RowAt(in, sourcePitch, y);
    const long long target = y + offset;
    for (unsigned k = 0; k < bytes; ++k) {
      const unsigned p = pixel[k];
      const unsigned left = (p * w) >> 8;
      if (target >= 0) RowAt(out, destinationPitch, target)[k] = static_cast<BYTE>(p - left + carry[k]);
      carry[k] = left;
    }
  }

  // Background below the run (rows 0..offset) and above it.
  const BYTE fill = static_cast<BYTE>(background & 0xFF);
  auto paint = [&](long long from, long long to) {
    for (long long y = from; y < to; ++y) std::memset(RowAt(out, destinationPitch, y), fill, bytes);
  };
  if (offset >= 0) paint(0, std::min<long long>(offset, destinationHeight - 1) + 1);
  const long long end = sourceHeight + offset;
  if (end < destinationHeight) paint(std::max(0LL, end), destinationHeight);
}

}  // namespace zem
