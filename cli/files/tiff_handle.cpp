/*
 * Runs libtiff over two kinds of file by giving it a separate set of read, write, seek, close and
 * size callbacks for each. Both OpenTiff overloads hand their set to OpenWithErrors, which ties
 * the caller's TiffErrors to the handle before libtiff touches the file, so a failed open is
 * reported there too. libtiff passes the file's address back as `handle`, and each callback casts
 * it to the struct its overload passed in, so the two sets must not be mixed.
 */
#include "files/tiff_handle.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// `user` is the TiffErrors given to OpenWithErrors. A message longer than 511 bytes is cut to fit
// the buffer.
int NoteError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  static_cast<TiffErrors*>(user)->Note(module, text);
  return 1;  // handled: libtiff's process-wide handler is not called
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* OpenWithErrors(const char* name, const char* mode, thandle_t handle, TIFFReadWriteProc read,
                     TIFFReadWriteProc write, TIFFSeekProc seek, TIFFCloseProc close, TIFFSizeProc size,
                     TiffErrors& errors) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, NoteError, &errors);
  TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, nullptr);
  // With no mapping callbacks, libtiff has to read through `read` whatever the mode says. The
  // handle takes over the handlers during the open, so the options can be freed whether or not it
  // succeeded.
  TIFF* tiff = TIFFClientOpenExt(name, mode, handle, read, write, seek, close, size, nullptr, nullptr, options);
  TIFFOpenOptionsFree(options);
  return tiff;
}

// TIFFClose calls this, but the file stays its caller's.
int NoClose(thandle_t) { return 0; }

// In memory.
tmsize_t MemoryRead(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  // A position past the end yields 0 bytes instead of wrapping below zero. With 10 bytes held and
  // the position at 8, a read of 4 gets 2.
  const std::uint64_t left = file->position < file->bytes.size() ? file->bytes.size() - file->position : 0;
  const std::uint64_t got = std::min<std::uint64_t>(left, std::uint64_t(size));
  if (got) std::memcpy(buffer, file->bytes.data() + file->position, got);
  file->position += got;
  return tmsize_t(got);
}

tmsize_t MemoryWrite(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  const std::uint64_t end = file->position + std::uint64_t(size);
  try {
    // Growing fills any gap with zeros: 4 bytes written at position 10 of an 8-byte file make 14,
    // with bytes 8 and 9 zero. If memory runs out, the file is left as it was.
    if (end > file->bytes.size()) file->bytes.resize(end);
  } catch (...) { return 0; }
  std::memcpy(file->bytes.data() + file->position, buffer, std::size_t(size));
  file->position = end;
  return size;
}

toff_t MemorySeek(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  const std::uint64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->position : file->bytes.size();
  // Offsets are unsigned, so a step back works by wrapping: -4 arrives as 2^64 - 4 and takes 10 to
  // 6.
  file->position = from + offset;
  return file->position;
}

toff_t MemorySize(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }

// Through the image library's callbacks, which count in unsigned ints: a
// large read or write goes in pieces.
const tmsize_t kPieceBytes = tmsize_t(1) << 30;

tmsize_t LibraryRead(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<LibraryFile*>(handle);
  tmsize_t got = 0;
  while (got < size) {
    const unsigned piece = unsigned(std::min(size - got, kPieceBytes));
    const unsigned read = file->io->read_proc(static_cast<char*>(buffer) + got, 1, piece, file->handle);
    got += read;
    // A short piece means the end of the file or a failure, so the bytes got so far are the
    // answer.
    if (read != piece) break;
  }
  return got;
}

tmsize_t LibraryWrite(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<LibraryFile*>(handle);
  tmsize_t put = 0;
  while (put < size) {
    const unsigned piece = unsigned(std::min(size - put, kPieceBytes));
    const unsigned wrote = file->io->write_proc(static_cast<char*>(buffer) + put, 1, piece, file->handle);
    put += wrote;
    if (wrote != piece) break;
  }
  return put;
}

toff_t LibrarySeek(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<LibraryFile*>(handle);
  if (offset > toff_t(0x7fffffffffffffffLL)) return toff_t(-1);  // past what a long offset can say
  if (file->io->seek_proc(file->handle, long(offset), whence) != 0) return toff_t(-1);
  // seek_proc tells only success or failure, while libtiff expects the new position.
  return toff_t(file->io->tell_proc(file->handle));
}

toff_t LibrarySize(thandle_t handle) {
  auto* file = static_cast<LibraryFile*>(handle);
  const long at = file->io->tell_proc(file->handle);
  file->io->seek_proc(file->handle, 0, SEEK_END);
  const long end = file->io->tell_proc(file->handle);
  // Asking for the size must not move the file under libtiff's next read or write.
  file->io->seek_proc(file->handle, at, SEEK_SET);
  return toff_t(end < 0 ? 0 : end);
}

}  // namespace

void TiffErrors::Note(const char* module, const char* message) {
  if (!text.empty()) text += "; ";
  text += (module && *module ? std::string(module) + ": " : std::string()) + message;
}

TIFF* OpenTiff(LibraryFile& file, const char* mode, TiffErrors& errors) {
  const char* name = mode[0] == 'r' ? "input" : "output";
  return OpenWithErrors(name, mode, &file, LibraryRead, LibraryWrite, LibrarySeek, NoClose, LibrarySize, errors);
}

TIFF* OpenTiff(MemoryFile& file, const char* mode, TiffErrors& errors) {
  return OpenWithErrors("memory", mode, &file, MemoryRead, MemoryWrite, MemorySeek, NoClose, MemorySize, errors);
}
