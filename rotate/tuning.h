// The engine's tuning constants and size limits, in one place. None of them
// changes a result's bytes; they trade memory for speed, and were chosen on
// 6000 x 4000 pictures of each type.
#ifndef ZEM_ROTATE_TUNING_H
#define ZEM_ROTATE_TUNING_H

#include <climits>

namespace zem {

// The longest side of any image the shears make, in pixels: it leaves row
// byte counts of the widest pixels (16 bytes) room in 32 bits.
const long long kMaxCanvasSide = INT_MAX / 64;

// Quarter turns copy square blocks of this many pixels a side.
const int kTurnBlock = 64;

// For angles past 45 degrees turned by a quarter turn, a band of pass 2
// turns the input's pixels it needs for this many rows of the first pass
// at a time: about 256 bytes of each input row it reads, at least 64 rows.
const int kMaxTileRows = 256;
inline int TileRowsFor(unsigned pixelBytes) {
  const int rows = static_cast<int>(256 / pixelBytes);
  return rows < 64 ? 64 : rows;
}

// Pass 2 shears neighbouring columns together, a band at a time: bands of
// 256 to 512 bytes across (at most 256 columns) were the fastest.
inline int ColumnBandFor(unsigned pixelBytes) {
  if (pixelBytes == 1) return 256;
  const int columns = static_cast<int>(512 / pixelBytes);
  return columns < 128 ? columns : 128;
}

// Pass 2's bands take at most kMaxBand columns; a band's window of blended
// rows holds kBandSlide rows more than its offsets spread over, so that it
// moves rarely.
const int kMaxBand = 256;
const long long kBandSlide = 64;
inline long long WindowRows(long long spread) { return spread + 1 + kBandSlide; }

// A band of pass 2 goes down the picture kBandStepRows source rows at a
// time, asking the memory for the next step's rows as it starts a step.
const int kBandStepRows = 16;

// Rows a band asks the memory for ahead of reading or writing them.
const int kPrefetchRows = 8;

// Rows of the classic shears' last pass that one thread takes at a time.
const long long kRowsPerPiece = 64;

// The filtered shears: rows of a row pass that one thread takes at a time;
// columns the column pass takes together (about a cache line of pixels,
// at most kMaxColumnGroup) and groups of them a thread takes at a time;
// and the outputs of a line summed together, tap after tap.
const long long kFilteredRowsPerPiece = 32;
const int kMaxColumnGroup = 64;
inline int ColumnGroupFor(unsigned pixelBytes) {
  const int columns = static_cast<int>(64 / pixelBytes);
  return columns < 1 ? 1 : columns < kMaxColumnGroup ? columns : kMaxColumnGroup;
}
const long long kColumnGroupsPerPiece = 4;
const long long kSummedOutputs = 512;

}  // namespace zem

#endif
