#include "job/embedded_profile.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reading the file through the library's callbacks, bounds-checked.
class Source {
 public:
  explicit Source(DescriptorStream& stream) : stream_(stream), io_(stream.IO()) {}
  bool Read(void* into, std::size_t length) {
    return length == 0 || io_->read_proc(into, 1, unsigned(length), stream_.Handle()) == length;
  }
  // Sets aside no more than the file still holds, so that a length read
  // from a short file costs no memory.
  bool Read(Bytes& into, std::size_t length) {
    if (length > Remaining()) return false;
    into.resize(length);
    return Read(into.data(), length);
  }
  bool Skip(std::uint64_t length) {
    return length <= std::uint64_t(0x7FFFFFFF) && io_->seek_proc(stream_.Handle(), long(length), SEEK_CUR) == 0;
  }
  // The bytes after the current place; 0 when the file cannot tell.
  std::uint64_t Remaining() {
    const long at = io_->tell_proc(stream_.Handle());
    if (at < 0 || io_->seek_proc(stream_.Handle(), 0, SEEK_END) != 0) return 0;
    const long end = io_->tell_proc(stream_.Handle());
    if (io_->seek_proc(stream_.Handle(), at, SEEK_SET) != 0 || end < at) return 0;
    return std::uint64_t(end - at);
  }

 private:
  DescriptorStream& stream_;
  FreeImageIO* io_;
};

std::uint32_t BigEnd32(const std::uint8_t* bytes) {
  return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

// The zlib stream `packed` inflated, up to kMaxProfileBytes; empty when it
// is damaged or larger.
Bytes Inflated(const Bytes& packed) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  Bytes out;
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = uInt(packed.size());
  int status = Z_OK;
  while (status == Z_OK) {
    if (out.size() >= kMaxProfileBytes) break;
    const std::size_t had = out.size();
    out.resize(std::min(kMaxProfileBytes, std::max<std::size_t>(4096, had * 2)));
    z.next_out = out.data() + had;
    z.avail_out = uInt(out.size() - had);
    status = inflate(&z, Z_NO_FLUSH);
    out.resize(out.size() - z.avail_out);
    if (status == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  return status == Z_STREAM_END ? out : Bytes();
}

// PNG: chunks after the 8-byte signature; iCCP comes before the first IDAT.
Bytes PngProfile(Source& source) {
  std::uint8_t signature[8];
  if (!source.Read(signature, 8) || std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) != 0) return {};
  for (;;) {
    std::uint8_t head[8];
    if (!source.Read(head, 8)) return {};
    const std::uint32_t length = BigEnd32(head);
    const std::string type(reinterpret_cast<const char*>(head + 4), 4);
    if (type == "IDAT" || type == "IEND" || length > 0x7FFFFFFFu) return {};
    if (type != "iCCP") {
      if (!source.Skip(std::uint64_t(length) + 4)) return {};
      continue;
    }
    Bytes chunk;
    if (length > kMaxProfileBytes || !source.Read(chunk, length)) return {};
    // A name of 1 to 79 bytes, its terminating zero, the method (0), then
    // the zlib stream.
    const auto zero = std::find(chunk.begin(), chunk.begin() + std::min<std::size_t>(chunk.size(), 80), 0);
    if (zero == chunk.end() || zero == chunk.begin() || zero + 1 == chunk.end() || zero[1] != 0) return {};
    return Inflated(Bytes(zero + 2, chunk.end()));
  }
}

// JP2: boxes of a 4-byte length (1: an 8-byte one follows; 0: to the end)
// and a 4-byte type. The header box holds a colour box whose method 2 or 3
// is followed by precedence, approximation and the profile.
Bytes Jp2Profile(Source& source, std::uint64_t within, bool inHeader) {
  while (within >= 8) {
    std::uint8_t head[8];
    if (!source.Read(head, 8)) return {};
    std::uint64_t length = BigEnd32(head), headLength = 8;
    const std::string type(reinterpret_cast<const char*>(head + 4), 4);
    if (length == 1) {
      std::uint8_t wide[8];
      if (!source.Read(wide, 8)) return {};
      length = std::uint64_t(BigEnd32(wide)) << 32 | BigEnd32(wide + 4);
      headLength = 16;
    } else if (length == 0) {
      length = within;
    }
    if (length < headLength || length > within) return {};
    const std::uint64_t body = length - headLength;
    if (!inHeader && type == "jp2h") return Jp2Profile(source, body, true);
    if (inHeader && type == "colr") {
      Bytes box;
      if (body > kMaxProfileBytes + 3 || !source.Read(box, std::size_t(body))) return {};
      if (box.size() <= 3 || (box[0] != 2 && box[0] != 3)) return {};
      return Bytes(box.begin() + 3, box.end());
    }
    if (type == "jp2c" || !source.Skip(body)) return {};
    within -= length;
  }
  return {};
}

// What an ICC profile says of itself: its size at the start and the
// signature "acsp" at byte 36.
bool LooksLikeProfile(const Bytes& profile) {
  return profile.size() >= 132 && BigEnd32(profile.data()) == profile.size() &&
         std::memcmp(profile.data() + 36, "acsp", 4) == 0;
}

}  // namespace

std::vector<std::uint8_t> EmbeddedProfile(DescriptorStream& stream, FREE_IMAGE_FORMAT fif) {
  if (fif != FIF_PNG && fif != FIF_JP2) return {};
  stream.Rewind();
  Source source(stream);
  Bytes profile;
  try {
    profile = fif == FIF_PNG ? PngProfile(source) : Jp2Profile(source, std::uint64_t(1) << 62, false);
  } catch (const std::bad_alloc&) {
    profile.clear();  // a profile that does not fit in memory is left out
  }
  stream.Rewind();
  return LooksLikeProfile(profile) ? profile : Bytes();
}

void AddEmbeddedProfile(DescriptorStream& stream, FREE_IMAGE_FORMAT fif, FIBITMAP* image) {
  if (FreeImage_GetICCProfile(image)->size != 0) return;
  const Bytes profile = EmbeddedProfile(stream, fif);
  if (!profile.empty())
    FreeImage_CreateICCProfile(image, const_cast<std::uint8_t*>(profile.data()), long(profile.size()));
}
