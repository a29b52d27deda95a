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

namespace {

// Bands of neighbouring columns, sheared together (ShearColumnBand).

const int kMaxBand = 256;  // columns in one band at most

struct Band {
  const BYTE* in;
  unsigned sourcePitch;
  long long sourceHeight;
  BYTE* out;
  unsigned destinationPitch;
  long long destinationHeight;
  int count;
  const Shift* shifts;
  BYTE fill;
};

// Copies a run of n bytes. Runs are often a few bytes long, where a call to
// memcpy costs more than the copy: up to 32 bytes are moved as two fixed-size
// pieces that may overlap (they carry the same bytes).
void CopyRun(BYTE* to, const BYTE* from, std::size_t n) {
  if (n > 32) {
    std::memcpy(to, from, n);
  } else if (n >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n >= 2) {
    std::memcpy(to, from, 2);
    std::memcpy(to + n - 2, from + n - 2, 2);
  } else if (n == 1) {
    *to = *from;
  }
}

// Neighbouring columns of a band that share an offset: their pixels of one
// source row land side by side in one destination row.
struct Run {
  int first, count;
  long long offset;
};

int RunsOf(const Band& band, Run* runs) {
  int n = 0;
  for (int i = 0; i < band.count; ++i) {
    if (n > 0 && runs[n - 1].offset == band.shifts[i].offset) {
      ++runs[n - 1].count;
    } else {
      runs[n++] = {i, 1, band.shifts[i].offset};
    }
  }
  return n;
}

// Blended rows: source row y of every column of the band blended with the
// row below it, along the row (this loop vectorises), then each run of
// columns stored in its destination row y + offset. Source row 0 only ever
// shows through its left part, in row 1.
template <unsigned Bytes>
void BlendBand(const Band& band) {
  const int width = band.count * int(Bytes);
  const long long sourceHeight = band.sourceHeight, height = band.destinationHeight;
  const unsigned sourcePitch = band.sourcePitch, destinationPitch = band.destinationPitch;
  BYTE* const out = band.out;
  unsigned weights[kMaxBand * 4];
  for (int j = 0; j < width; ++j) weights[j] = static_cast<unsigned>(band.shifts[j / Bytes].weight) & 0xFF;
  Run runs[kMaxBand];
  const int runCount = RunsOf(band, runs);

  BYTE values[kMaxBand * 4];
  for (long long y = 1; y < sourceHeight; ++y) {
    const BYTE* pixel = RowAt(band.in, sourcePitch, y);
    const BYTE* below = RowAt(band.in, sourcePitch, y - 1);
    for (int j = 0; j < width; ++j) {
      const unsigned p = pixel[j], q = below[j];
      values[j] = static_cast<BYTE>(p - ((p * weights[j]) >> 8) + ((q * weights[j]) >> 8));
    }
    for (int k = 0; k < runCount; ++k) {
      const long long r = y + runs[k].offset;
      if (r < 0 || r >= height) continue;
      CopyRun(RowAt(out, destinationPitch, r) + runs[k].first * Bytes, values + runs[k].first * Bytes,
              std::size_t(runs[k].count) * Bytes);
    }
  }
}

// Background rows: for each column rows 0..offset and from Hs + offset up.
// Rows that are background in every column of the band are filled whole.
template <unsigned Bytes>
void FillBand(const Band& band) {
  long long lowAll = band.destinationHeight, lowAny = -1;   // bottom fill: r <= offset
  long long highAll = -1, highAny = band.destinationHeight;  // top fill: r >= Hs + offset
  for (int i = 0; i < band.count; ++i) {
    const long long offset = band.shifts[i].offset;
    lowAll = std::min(lowAll, offset);
    lowAny = std::max(lowAny, offset);
    highAll = std::max(highAll, band.sourceHeight + offset);
    highAny = std::min(highAny, band.sourceHeight + offset);
  }
  for (long long r = 0; r < band.destinationHeight; ++r) {
    if (r > lowAny && r < highAny) {
      if (highAny >= band.destinationHeight) break;
      r = highAny - 1;  // skip the rows that no column fills
      continue;
    }
    BYTE* row = RowAt(band.out, band.destinationPitch, r);
    if (r <= lowAll || r >= highAll) {
      std::memset(row, band.fill, std::size_t(band.count) * Bytes);
      continue;
    }
    for (int i = 0; i < band.count; ++i) {
      const long long offset = band.shifts[i].offset;
      if (r <= offset || r >= band.sourceHeight + offset) std::memset(row + i * Bytes, band.fill, Bytes);
    }
  }
}

template <unsigned Bytes>
void ShearBand(const Band& band) {
  BlendBand<Bytes>(band);
  FillBand<Bytes>(band);
}

}  // namespace

// The same bytes as ShearColumn for each of `count` neighbouring columns
// (1 to 256), made row by row across the band so that both images are
// walked along their rows. Row r of column i is background when
// r <= offset or r >= Hs + offset, and otherwise source row y = r - offset
// blended with row y - 1 (y >= 1 there, so no carry is kept from row to row).
void ShearColumnBand(FIBITMAP* source, FIBITMAP* destination, int firstColumn, int count,
                     const Shift* shifts, int background) {
  const unsigned bpp = FreeImage_GetBPP(source);
  if ((bpp != 8 && bpp != 24 && bpp != 32) || count < 1 || count > kMaxBand) return;

  const unsigned bytes = FreeImage_GetLine(source) / FreeImage_GetWidth(source);
  const Band band{FreeImage_GetBits(source) + std::size_t(firstColumn) * bytes,
                  FreeImage_GetPitch(source),
                  FreeImage_GetHeight(source),
                  FreeImage_GetBits(destination) + std::size_t(firstColumn) * bytes,
                  FreeImage_GetPitch(destination),
                  FreeImage_GetHeight(destination),
                  count,
                  shifts,
                  static_cast<BYTE>(background & 0xFF)};
  if (bytes == 1) {
    ShearBand<1>(band);
  } else if (bytes == 3) {
    ShearBand<3>(band);
  } else {
    ShearBand<4>(band);
  }
}

}  // namespace zem
