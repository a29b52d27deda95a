/*
 * Walks a PNG's chunks from the signature to IEND, comparing each stored CRC with one computed
 * from the bytes. ChunksAreSound does this on the calling thread; ChunkCheck runs it on a thread
 * started by its constructor. That thread writes sound_, which is read only after the join, so no
 * lock is needed.
 */
#include "png/png_chunk_check.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

std::uint32_t BigEndian(const std::uint8_t* at) {
  return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3];
}

// zlib's CRC over `size` bytes, in pieces its length type holds.
std::uint32_t Crc(const std::uint8_t* data, std::uint64_t size) {
  uLong crc = crc32(0, Z_NULL, 0);
  while (size > 0) {
    const uInt piece = uInt(std::min<std::uint64_t>(size, std::uint64_t(1) << 30));
    crc = crc32(crc, data, piece);
    data += piece;
    size -= piece;
  }
  return std::uint32_t(crc);
}

}  // namespace

bool ChunksAreSound(PngBytes bytes) {
  std::uint64_t at = 8;  // after the signature
  // Testing `at` first keeps the unsigned subtraction from wrapping. The smallest chunk takes 12
  // bytes: length, type and CRC, 4 each.
  while (at <= bytes.size && bytes.size - at >= 12) {
    const std::uint32_t length = BigEndian(bytes.data + at);
    if (length > 0x7FFFFFFFu || bytes.size - at - 12 < length) return false;
    // The CRC covers the type and the data but not the length, hence the start at 4 and the 4
    // bytes more.
    if (Crc(bytes.data + at + 4, std::uint64_t(length) + 4) != BigEndian(bytes.data + at + 8 + length)) return false;
    if (std::memcmp(bytes.data + at + 4, "IEND", 4) == 0) return true;
    at += 12 + std::uint64_t(length);
  }
  return false;
}

ChunkCheck::ChunkCheck(PngBytes bytes) : bytes_(bytes) {
  checker_ = std::thread([this] { sound_ = ChunksAreSound(bytes_); });
}

ChunkCheck::~ChunkCheck() {
  if (checker_.joinable()) checker_.join();
}

bool ChunkCheck::Sound() {
  // A second call finds the thread already joined and just returns the stored result.
  if (checker_.joinable()) checker_.join();
  return sound_;
}
