// Column shear: moves one column up by offset + weight/256 rows.
//
// The vertical counterpart of the row shear: destination row y + offset
// receives p(y) - left(y) + left(y - 1), with left = (p * weight) >> 8 and
// left(-1) = 0, each byte on its own. Rows 0..offset and those above the run
// are background.
#include "rotate_internal.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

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
//
// Row r of column i holds B(r - offset_i) of that column, where B(y) is
// source row y blended with row y - 1 for 1 <= y < Hs and background for any
// other y. Each row B(y) of the band is blended once, along the row (the
// loop vectorises), into a ring that keeps the rows the band can still ask
// for; the destination rows are then written one after another, each as a
// few runs of neighbouring columns that share an offset.

const int kMaxBand = 256;        // columns in one band at most
const long long kMaxRing = 4096; // blended rows kept at most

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

// Neighbouring columns that share an offset, as bytes of a band row, and
// how the run is stored: `width` 8, 16 or 32 for one fixed-size piece, 0 for
// an exact copy.
struct Run {
  int at, bytes, width;
  long long offset;
};

// Copies a run of n bytes exactly. Runs are often a few bytes long, where a
// call to memcpy costs more than the copy: up to 32 bytes are moved as two
// fixed-size pieces that may overlap (they carry the same bytes).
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

// A run up to 32 bytes long is stored as one piece of 8, 16 or 32 bytes when
// that piece ends inside the band. The piece spills into the runs on its
// right, which are stored after it in the same row, so every byte ends up
// holding its own run's value.
int StoreWidthOf(int at, int bytes, int bandBytes) {
  for (int width = 8; width <= 32; width *= 2) {
    if (bytes <= width) return at + width <= bandBytes ? width : 0;
  }
  return 0;
}

template <unsigned Bytes>
int RunsOf(const Band& band, Run* runs) {
  int n = 0;
  for (int i = 0; i < band.count; ++i) {
    if (n > 0 && runs[n - 1].offset == band.shifts[i].offset) {
      runs[n - 1].bytes += int(Bytes);
    } else {
      runs[n++] = {i * int(Bytes), int(Bytes), 0, band.shifts[i].offset};
    }
  }
  for (int k = 0; k < n; ++k) runs[k].width = StoreWidthOf(runs[k].at, runs[k].bytes, band.count * int(Bytes));
  return n;
}

void StoreRun(BYTE* to, const BYTE* from, const Run& run) {
  switch (run.width) {
    case 8: std::memcpy(to, from, 8); break;
    case 16: std::memcpy(to, from, 16); break;
    case 32: std::memcpy(to, from, 32); break;
    default: CopyRun(to, from, std::size_t(run.bytes));
  }
}

// The ring of blended rows: B(y) sits in row y mod `rows` (a power of two).
struct Ring {
  BYTE* rows;
  long long mask;
  int rowBytes;
  BYTE* Row(long long y) const { return rows + (y & mask) * rowBytes; }
};

// Rows are far apart in memory, and a band reads or writes only a few cache
// lines of each: asking for them some rows ahead hides most of the wait.
const int kAhead = 8;

template <int ForWriting>
void Prefetch(const BYTE* from, int bytes) {
  for (int j = 0; j < bytes; j += 64) __builtin_prefetch(from + j, ForWriting);
  __builtin_prefetch(from + bytes - 1, ForWriting);
}

template <unsigned Bytes>
void Blend(const Band& band, const unsigned* weights, long long y, BYTE* row, int rowBytes) {
  if (y < 1 || y >= band.sourceHeight) {
    std::memset(row, band.fill, std::size_t(rowBytes));
    return;
  }
  const BYTE* pixel = RowAt(band.in, band.sourcePitch, y);
  const BYTE* below = RowAt(band.in, band.sourcePitch, y - 1);
  if (y + kAhead < band.sourceHeight) Prefetch<0>(RowAt(pixel, band.sourcePitch, kAhead), rowBytes);
  for (int j = 0; j < rowBytes; ++j) {
    const unsigned p = pixel[j], q = below[j], w = weights[j];
    row[j] = static_cast<BYTE>(p - ((p * w) >> 8) + ((q * w) >> 8));
  }
}

template <unsigned Bytes>
void ShearBand(const Band& band, const Ring& ring, long long lowest, long long highest) {
  const int bandBytes = band.count * int(Bytes);
  unsigned weights[kMaxBand * 4];
  for (int j = 0; j < bandBytes; ++j) weights[j] = static_cast<unsigned>(band.shifts[j / Bytes].weight) & 0xFF;
  Run runs[kMaxBand];
  const int runCount = RunsOf<Bytes>(band, runs);

  long long made = LLONG_MIN;  // B(y) is in the ring for y up to `made`
  for (long long r = 0; r < band.destinationHeight; ++r) {
    BYTE* row = RowAt(band.out, band.destinationPitch, r);
    if (r + kAhead < band.destinationHeight) Prefetch<1>(RowAt(row, band.destinationPitch, kAhead), bandBytes);
    // Rows below every column's run or above every column's run.
    if (r <= lowest || r >= band.sourceHeight + highest) {
      std::memset(row, band.fill, std::size_t(bandBytes));
      continue;
    }
    // Row r asks for B(y) from r - highest to r - lowest.
    for (long long y = std::max(made + 1, r - highest); y <= r - lowest; ++y) {
      Blend<Bytes>(band, weights, y, ring.Row(y), bandBytes);
    }
    made = r - lowest;
    for (int k = 0; k < runCount; ++k) {
      StoreRun(row + runs[k].at, ring.Row(r - runs[k].offset) + runs[k].at, runs[k]);
    }
  }
}

// One column at a time, for bands whose offsets are too far apart for a
// ring of blended rows, or when the ring cannot be had.
void ShearColumnByColumn(FIBITMAP* source, FIBITMAP* destination, int firstColumn, int count,
                         const Shift* shifts, int background) {
  for (int i = 0; i < count; ++i) {
    ShearColumn(source, destination, firstColumn + i, shifts[i].offset, shifts[i].weight, background);
  }
}

}  // namespace

// The same bytes as ShearColumn for each of `count` neighbouring columns
// (1 to 256), made row by row across the band so that both images are
// walked along their rows.
void ShearColumnBand(FIBITMAP* source, FIBITMAP* destination, int firstColumn, int count,
                     const Shift* shifts, int background) {
  const unsigned bpp = FreeImage_GetBPP(source);
  if ((bpp != 8 && bpp != 24 && bpp != 32) || count < 1 || count > kMaxBand) return;

  long long lowest = shifts[0].offset, highest = shifts[0].offset;
  for (int i = 1; i < count; ++i) {
    lowest = std::min<long long>(lowest, shifts[i].offset);
    highest = std::max<long long>(highest, shifts[i].offset);
  }
  long long rows = 1;
  while (rows <= highest - lowest && rows <= kMaxRing) rows *= 2;
  const unsigned bytes = FreeImage_GetLine(source) / FreeImage_GetWidth(source);
  const int rowBytes = count * int(bytes);
  std::unique_ptr<BYTE[]> memory;
  if (rows <= kMaxRing) memory.reset(new (std::nothrow) BYTE[std::size_t(rows) * rowBytes]);
  if (!memory) return ShearColumnByColumn(source, destination, firstColumn, count, shifts, background);

  const Band band{FreeImage_GetBits(source) + std::size_t(firstColumn) * bytes,
                  FreeImage_GetPitch(source),
                  FreeImage_GetHeight(source),
                  FreeImage_GetBits(destination) + std::size_t(firstColumn) * bytes,
                  FreeImage_GetPitch(destination),
                  FreeImage_GetHeight(destination),
                  count,
                  shifts,
                  static_cast<BYTE>(background & 0xFF)};
  const Ring ring{memory.get(), rows - 1, rowBytes};
  if (bytes == 1) {
    ShearBand<1>(band, ring, lowest, highest);
  } else if (bytes == 3) {
    ShearBand<3>(band, ring, lowest, highest);
  } else {
    ShearBand<4>(band, ring, lowest, highest);
  }
}

}  // namespace zem
