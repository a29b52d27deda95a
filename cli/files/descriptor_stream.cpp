#include "files/descriptor_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

// fdatasync of one descriptor on a thread of its own, once more each time
// it is asked; the thread starts with the first request.
class DescriptorStream::EarlySync {
 public:
  explicit EarlySync(int fd) : fd_(fd) {}
  ~EarlySync() { Stop(); }
  EarlySync(const EarlySync&) = delete;
  EarlySync& operator=(const EarlySync&) = delete;

  // Asks for an fdatasync after the one under way, if any. Without a
  // thread (none could be started) nothing is done early.
  void Ask() {
    if (!thread_.joinable() && !unstartable_) {
      try {
        thread_ = std::thread(&EarlySync::Run, this);
      } catch (const std::system_error&) { unstartable_ = true; }
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++asked_;
    }
    changed_.notify_one();
  }

  // Waits for the fdatasync under way, ends the thread and gives the
  // errno of the first that failed, or 0. Requests not yet taken are
  // dropped: the fsync that ends the save makes the file durable.
  int Stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_one();
    if (thread_.joinable()) thread_.join();
    return error_;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stopping_ || asked_ != synced_; });
      if (stopping_) return;
      const unsigned asked = asked_;
      lock.unlock();
      const int failed = fdatasync(fd_) != 0 ? (errno ? errno : EIO) : 0;
      lock.lock();
      if (failed && error_ == 0) error_ = failed;
      synced_ = asked;
    }
  }

  const int fd_;
  std::thread thread_;
  bool unstartable_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  unsigned asked_ = 0, synced_ = 0;
  bool stopping_ = false;
  int error_ = 0;
};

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

DescriptorStream::~DescriptorStream() {
  earlySync_.reset();  // before its descriptor closes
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
  if (writes_) {
    // Failures are left to the fsync that follows, which reports them.
    sync_file_range(fileno(file_), 0, 0, SYNC_FILE_RANGE_WRITE);
    unstarted_ = 0;
  }
  if (earlySync_) {
    const int failed = earlySync_->Stop();
    earlySync_.reset();
    if (failed && writeError_ == 0) writeError_ = failed;
  }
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
  if (!earlySync_) earlySync_.reset(new (std::nothrow) EarlySync(fileno(file_)));
  if (earlySync_) earlySync_->Ask();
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
