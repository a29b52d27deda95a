/*
 * Lets FreeImage read and write through a stdio stream on a duplicated descriptor. The static
 * callbacks get the DescriptorStream back from the handle and note short reads and the first write
 * error. Written bytes are counted, and once enough have gathered they are flushed and their
 * writeback to disk is started. Callers must check IsOpen before anything else, since the other
 * methods use the stream unchecked.
 */
#include "descriptor_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

DescriptorStream::DescriptorStream(int fd, const char* mode) : writes_(std::strpbrk(mode, "wa+") != nullptr) {
  const int own = dup(fd);
  if (own < 0) return;
  file_ = fdopen(own, mode);
  if (!file_) {
    // fdopen did not take ownership, so the duplicate has to be closed here. file_ stays null and
    // IsOpen reports it.
    close(own);
    return;
  }
  std::setvbuf(file_, nullptr, _IOFBF, kBufferBytes);
}

// Closes the duplicate only; the caller's descriptor stays open.
DescriptorStream::~DescriptorStream() {
  if (file_) std::fclose(file_);
}

FreeImageIO* DescriptorStream::IO() {
  static FreeImageIO io = {Read, Write, Seek, Tell};
  return &io;
}

bool DescriptorStream::Rewind() { return std::fseek(file_, 0, SEEK_SET) == 0; }

bool DescriptorStream::Flush() {
  // The first error is kept, with EIO standing in when errno is 0, so a later failure cannot hide
  // the original cause.
  if (std::fflush(file_) != 0 && writeError_ == 0) writeError_ = errno ? errno : EIO;
  if (writes_) StartWriteback();
  return writeError_ == 0;
}

void DescriptorStream::KeepWritingBack() {
  if (unstarted_ < kWritebackBytes) return;
  // Bytes still in stdio's buffer are unknown to the kernel, so they must be flushed before
  // writeback can cover them.
  if (std::fflush(file_) != 0 && writeError_ == 0) writeError_ = errno ? errno : EIO;
  StartWriteback();
}

void DescriptorStream::StartWriteback() {
  // Failures are left to the fsync that follows, which reports them.
  sync_file_range(fileno(file_), 0, 0, SYNC_FILE_RANGE_WRITE);
  unstarted_ = 0;
}

unsigned DescriptorStream::Read(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  auto* stream = static_cast<DescriptorStream*>(handle);
  const std::size_t got = std::fread(buffer, size, count, stream->file_);
  if (got < count) stream->readPastEnd_ = true;
  return unsigned(got);
}

unsigned DescriptorStream::Write(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  auto* stream = static_cast<DescriptorStream*>(handle);
  // Cleared so that a failed write does not record an errno left by an earlier call.
  errno = 0;
  const std::size_t put = std::fwrite(buffer, size, count, stream->file_);
  if (put < count && stream->writeError_ == 0) stream->writeError_ = errno ? errno : EIO;
  stream->unstarted_ += long(put * size);
  stream->KeepWritingBack();
  return unsigned(put);
}

int DescriptorStream::Seek(fi_handle handle, long offset, int origin) {
  return std::fseek(static_cast<DescriptorStream*>(handle)->file_, offset, origin);
}

long DescriptorStream::Tell(fi_handle handle) { return std::ftell(static_cast<DescriptorStream*>(handle)->file_); }
