/*
 * Presents a TIFF in memory through FreeImage's IO callbacks as a file whose header points at a
 * chosen directory. The constructor patches a copy of the header, and Read lays that copy over
 * what it hands out, so the source bytes stay unchanged. TiffReading opens its handle over such a
 * view.
 */
#include "tiff/tiff_bytes.h"

#include <algorithm>
#include <climits>
#include <cstring>

TiffView::TiffView(TiffBytes bytes, std::uint64_t directory) : bytes_(bytes) {
  // 43 marks BigTIFF, whose header is 16 bytes with an 8-byte directory offset at byte 8; the
  // classic one has 4 bytes at byte 4.
  const bool big = bytes.size >= 4 && (bytes.data[2] == 43 || bytes.data[3] == 43);
  headerBytes_ = unsigned(std::min<std::uint64_t>(bytes.size, big ? 16 : 8));
  std::memcpy(header_, bytes.data, headerBytes_);
  if (directory == 0 || headerBytes_ < (big ? 16u : 8u)) return;
  const bool bigEndian = header_[0] == 'M';
  const unsigned at = big ? 8 : 4, width = big ? 8 : 4;
  for (unsigned k = 0; k < width; ++k) {
    // Directory 0x1234 becomes 34 12 00 00 in a little-endian classic header and 00 00 12 34 in a
    // big-endian one.
    const unsigned shift = 8 * (bigEndian ? width - 1 - k : k);
    header_[at + k] = (unsigned char)(directory >> shift);
  }
}

std::uint64_t TiffView::Read(void* buffer, std::uint64_t bytes) {
  if (position_ >= bytes_.size) return 0;
  const std::uint64_t got = std::min(bytes, bytes_.size - position_);
  auto* to = static_cast<unsigned char*>(buffer);
  std::memcpy(to, bytes_.data + position_, got);
  for (std::uint64_t at = position_; at < headerBytes_ && at < position_ + got; ++at) {
    to[at - position_] = header_[at];
  }
  position_ += got;
  return got;
}

bool TiffView::Seek(std::int64_t offset, int origin) {
  const std::int64_t from = origin == SEEK_SET   ? 0
                            : origin == SEEK_CUR ? std::int64_t(position_)
                                                 : std::int64_t(bytes_.size);
  // Checked before adding, as signed overflow is undefined. A position past the end is accepted,
  // and Read then returns 0.
  if ((offset > 0 && from > INT64_MAX - offset) || from + offset < 0) return false;
  position_ = std::uint64_t(from + offset);
  return true;
}

namespace {

unsigned LibraryRead(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  if (size == 0) return 0;
  // Counts whole items only, though the position also moves past a partial one at the end.
  return unsigned(static_cast<TiffView*>(handle)->Read(buffer, std::uint64_t(size) * count) / size);
}
unsigned LibraryWrite(void*, unsigned, unsigned, fi_handle) { return 0; }
int LibrarySeek(fi_handle handle, long offset, int origin) {
  return static_cast<TiffView*>(handle)->Seek(offset, origin) ? 0 : -1;
}
long LibraryTell(fi_handle handle) {
  const std::uint64_t at = static_cast<TiffView*>(handle)->Position();
  return at > std::uint64_t(LONG_MAX) ? -1 : long(at);
}

}  // namespace

FreeImageIO* TiffView::IO() {
  static FreeImageIO io = {LibraryRead, LibraryWrite, LibrarySeek, LibraryTell};
  return &io;
}

TiffReading::TiffReading(TiffBytes bytes, std::uint64_t directory)
    : view_(bytes, directory), file_{view_.IO(), view_.Handle()}, tiff_(OpenTiff(file_, "rm", errors_)) {}
