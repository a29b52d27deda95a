/*
 * Lets FreeImage read and write through a stdio stream on a duplicated descriptor, and spares
 * writing streams needless seeks. For those it tracks the position, the file's end and whether the
 * last operation was a write, so Tell needs no stdio call and a Seek to the current position can
 * return at once. Read-only streams leave seeking and telling to stdio. Read, Write and Seek must
 * keep this state in step with the stream.
 */
#include "files/descriptor_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

DescriptorStream::DescriptorStream(int fd, const char* mode) : writes_(std::strpbrk(mode, "wa+") != nullptr) {
  const int own = dup(fd);
  if (own < 0) return;
  file_ = fdopen(own, mode);
  if (!file_) {
    close(own);
    return;
  }
  // glibc takes the size only with a buffer given. A reading stream keeps
  // stdio's own: each seek outside its buffer refills all of it.
  if (writes_) buffer_.reset(new (std::nothrow) char[kBufferBytes]);
  if (buffer_) std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferBytes);
  struct stat info;
  // A file that already has content gives SEEK_END its starting point; Write moves it on as the
  // file grows.
  if (writes_ && fstat(own, &info) == 0) end_ = long(info.st_size);
  position_ = std::ftell(file_);
}

// The stream is closed in the body, before the members are destroyed, because fclose still flushes
// from buffer_.
DescriptorStream::~DescriptorStream() {
  if (file_) std::fclose(file_);
}

FreeImageIO* DescriptorStream::IO() {
  static FreeImageIO io = {Read, Write, Seek, Tell};
  return &io;
}

// Goes through Seek rather than fseek so that the tracked position follows.
bool DescriptorStream::Rewind() { return Seek(this, 0, SEEK_SET) == 0; }

bool DescriptorStream::Flush() {
  if (std::fflush(file_) != 0 && writeError_ == 0) writeError_ = errno ? errno : EIO;
  if (writes_) StartWriteback();
  return writeError_ == 0;
}

void DescriptorStream::KeepWritingBack() {
  if (unstarted_ < kWritebackBytes) return;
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
  // C requires a flush or a positioning call between writing and reading on one stream. Seeking to
  // the tracked position provides it without moving.
  if (stream->writing_ && std::fseek(stream->file_, stream->position_, SEEK_SET) != 0) return 0;
  stream->writing_ = false;
  const std::size_t got = std::fread(buffer, size, count, stream->file_);
  if (got < count) stream->readPastEnd_ = true;
  stream->position_ += long(got * size);
  // A running total of bytes delivered, so bytes read again after a seek count again.
  stream->bytesRead_ += got * size;
  if (stream->watch_) stream->watch_(stream->bytesRead_);
  return unsigned(got);
}

unsigned DescriptorStream::Write(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  auto* stream = static_cast<DescriptorStream*>(handle);
  errno = 0;
  const std::size_t put = std::fwrite(buffer, size, count, stream->file_);
  if (put < count && stream->writeError_ == 0) stream->writeError_ = errno ? errno : EIO;
  stream->writing_ = true;
  stream->position_ += long(put * size);
  // Overwriting earlier bytes leaves the end alone: 50 bytes written at 100 in a 1000-byte file
  // move the position to 150 and the end stays 1000.
  stream->end_ = std::max(stream->end_, stream->position_);
  stream->unstarted_ += long(put * size);
  stream->KeepWritingBack();
  return unsigned(put);
}

int DescriptorStream::Seek(fi_handle handle, long offset, int origin) {
  auto* stream = static_cast<DescriptorStream*>(handle);
  if (!stream->writes_) return std::fseek(stream->file_, offset, origin);
  const long from = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? stream->position_ : stream->end_;
  // With position 500 and end 600, SEEK_SET 500, SEEK_CUR 0 and SEEK_END -100 all return here,
  // where fseek would flush the buffer. After a read the real seek is still made, since C wants
  // one before writing. The origin is checked because `from` treats an unknown one as SEEK_END.
  if (stream->writing_ && (origin == SEEK_SET || origin == SEEK_CUR || origin == SEEK_END) &&
      from + offset == stream->position_) {
    return 0;
  }
  if (std::fseek(stream->file_, offset, origin) != 0) return -1;
  stream->writing_ = false;
  // Asks stdio where the seek ended. A failed seek has returned above with the tracked state
  // unchanged.
  stream->position_ = std::ftell(stream->file_);
  return 0;
}

long DescriptorStream::Tell(fi_handle handle) {
  auto* stream = static_cast<DescriptorStream*>(handle);
  return stream->writes_ ? stream->position_ : std::ftell(stream->file_);
}
