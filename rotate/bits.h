// The one statement of the 1-bit pixel layout: pixel x of a row is bit
// 7 - x % 8 of byte x / 8, the leftmost pixel being the top bit of the
// row's first byte. The turns, the exact moves and the crop read and write
// 1-bit rows through these.
#ifndef ZEM_ROTATE_BITS_H
#define ZEM_ROTATE_BITS_H

#include <FreeImage.h>

#include <cstdint>
#include <cstring>

namespace zem {

// The bit of pixel x within its row byte.
inline BYTE BitMask(long long x) { return static_cast<BYTE>(0x80 >> (x & 7)); }

// Whether pixel k (0 to 7) of one row byte is set.
inline bool BitOfByte(unsigned byte, int k) { return (byte & BitMask(k)) != 0; }

// Whether pixel x of a 1-bit row is a set bit.
inline bool BitAt(const BYTE* row, long long x) { return (row[x >> 3] & BitMask(x)) != 0; }

inline void PutBit(BYTE* row, long long x, bool on) {
  row[x >> 3] = on ? static_cast<BYTE>(row[x >> 3] | BitMask(x)) : static_cast<BYTE>(row[x >> 3] & ~BitMask(x));
}

// Eight pixels of a 1-bit row byte as eight bytes, 0xFF for a set bit: the
// leftmost pixel (the top bit) first in memory.
struct BitExpansion {
  std::uint64_t bytes[256];
  constexpr BitExpansion() : bytes() {
    for (unsigned b = 0; b < 256; ++b) {
      for (unsigned k = 0; k < 8; ++k) {
        if (b & (0x80u >> k)) bytes[b] |= std::uint64_t(0xFF) << (8 * k);
      }
    }
  }
};
inline constexpr BitExpansion kExpand;

// Pixels from .. to - 1 of a 1-bit row as 255 for light and 0 for dark
// (a set bit is light unless lowIsLight), eight at a time where they fill a
// byte of the row.
inline void ExpandBits(const BYTE* row, long long from, long long to, bool lowIsLight, BYTE* out) {
  const std::uint64_t flip = lowIsLight ? ~0ull : 0;
  long long x = from;
  for (; x < to && (x & 7); ++x) out[x - from] = BitAt(row, x) != lowIsLight ? 255 : 0;
  for (; x + 8 <= to; x += 8) {
    const std::uint64_t eight = kExpand.bytes[row[x >> 3]] ^ flip;
    std::memcpy(out + (x - from), &eight, 8);
  }
  for (; x < to; ++x) out[x - from] = BitAt(row, x) != lowIsLight ? 255 : 0;
}

// The top bits of eight bytes as the eight pixels of one row byte, the
// first byte's as the leftmost pixel: each top bit moved down to the bottom
// of its byte, then a multiply gathers bit i of byte i's place into bit
// 7 - i of the top byte.
inline BYTE PackTopBits(const BYTE* eight) {
  std::uint64_t bytes;
  std::memcpy(&bytes, eight, 8);
  const std::uint64_t tops = (bytes >> 7) & 0x0101010101010101ull;
  return static_cast<BYTE>((tops * 0x8040201008040201ull) >> 56);
}

}  // namespace zem

#endif
