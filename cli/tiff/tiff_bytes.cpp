#include "tiff/tiff_bytes.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

TiffView::TiffView(TiffBytes bytes, std::uint64_t directory) : bytes_(bytes) {
  const bool big = bytes.size >= 4 && (bytes.data[2] == 43 || bytes.data[3] == 43);
  headerBytes_ = unsigned(std::min<std::uint64_t>(bytes.size, big ? 16 : 8));
  std::memcpy(header_, bytes.data, headerBytes_);
  if (directory == 0 || headerBytes_ < (big ? 16u : 8u)) return;
  const bool bigEndian = header_[0] == 'M';
  const unsigned at = big ? 8 : 4, width = big ? 8 : 4;
  for (unsigned k = 0; k < width; ++k) {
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
  const std::int64_t from = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? std::int64_t(position_) : std::int64_t(bytes_.size);
  if ((offset > 0 && from > INT64_MAX - offset) || from + offset < 0) return false;
  position_ = std::uint64_t(from + offset);
  return true;
}

namespace {

unsigned LibraryRead(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  if (size == 0) return 0;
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

tmsize_t CodecRead(thandle_t handle, void* buffer, tmsize_t size) {
  return size < 0 ? 0 : tmsize_t(static_cast<TiffView*>(handle)->Read(buffer, std::uint64_t(size)));
}
tmsize_t CodecWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t CodecSeek(thandle_t handle, toff_t offset, int origin) {
  auto* view = static_cast<TiffView*>(handle);
  if (offset > toff_t(INT64_MAX) || !view->Seek(std::int64_t(offset), origin)) return toff_t(-1);
  return view->Position();
}
int CodecClose(thandle_t) { return 0; }
toff_t CodecSize(thandle_t handle) { return static_cast<TiffView*>(handle)->Bytes().size; }
// The strips are read where they lie. The header bytes libtiff reads
// through CodecRead, so a replaced first-directory offset still counts.
int CodecMap(thandle_t handle, void** base, toff_t* size) {
  const TiffBytes bytes = static_cast<TiffView*>(handle)->Bytes();
  *base = const_cast<std::uint8_t*>(bytes.data);
  *size = bytes.size;
  return 1;
}
void CodecUnmap(thandle_t, void*, toff_t) {}
int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

FreeImageIO* TiffView::IO() {
  static FreeImageIO io = {LibraryRead, LibraryWrite, LibrarySeek, LibraryTell};
  return &io;
}

int TiffReading::NoteError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  std::string& list = *static_cast<std::string*>(user);
  if (!list.empty()) list += "; ";
  list += (module && *module ? std::string(module) + ": " : std::string()) + text;
  return 1;
}

TiffReading::TiffReading(TiffBytes bytes, std::uint64_t directory) : view_(bytes, directory) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return;
  TIFFOpenOptionsSetErrorHandlerExtR(options, NoteError, &errors_);
  TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, nullptr);
  tiff_ = TIFFClientOpenExt("input", "r", &view_, CodecRead, CodecWrite, CodecSeek, CodecClose, CodecSize, CodecMap,
                            CodecUnmap, options);
  TIFFOpenOptionsFree(options);
}

TiffReading::~TiffReading() {
  if (tiff_) TIFFClose(tiff_);
}
