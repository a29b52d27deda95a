#include "job/icon_check.h"

#include <cstdint>

namespace {

std::uint32_t Little(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int k = count - 1; k >= 0; --k) value = value << 8 | bytes[k];
  return value;
}

bool ReadAt(DescriptorStream& stream, long at, unsigned char* bytes, unsigned count) {
  FreeImageIO* io = stream.IO();
  return io->seek_proc(stream.Handle(), at, SEEK_SET) == 0 && io->read_proc(bytes, 1, count, stream.Handle()) == count;
}

}  // namespace

bool IconDeclaresABitmapDepth(DescriptorStream& stream, std::string& reason) {
  // The file's header (6 bytes), then one 16-byte entry per picture, the
  // first picture's data at the offset its entry gives: a PNG, or a bitmap
  // header whose bit count is at byte 14.
  unsigned char entry[6 + 16];
  unsigned char data[16];
  const bool readable =
      ReadAt(stream, 0, entry, sizeof entry) && ReadAt(stream, long(Little(entry + 6 + 12, 4)), data, sizeof data);
  stream.Rewind();
  if (!readable) return true;
  if (data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G') return true;
  const std::uint32_t bits = Little(data + 14, 2);
  if (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32) return true;
  reason = "is an icon whose picture declares " + std::to_string(bits) +
           " bits per pixel, which no bitmap has; the file is damaged or made to attack image readers";
  return false;
}
