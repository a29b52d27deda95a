// The image library's reads and writes through an open file descriptor, so
// that it never opens anything by name.
#ifndef ZEM_CLI_DESCRIPTOR_STREAM_H
#define ZEM_CLI_DESCRIPTOR_STREAM_H

#include <FreeImage.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

// A stdio stream over a duplicate of `fd`, with callbacks for
// FreeImage_LoadFromHandle, FreeImage_GetFileTypeFromHandle,
// FreeImage_SaveToHandle and their multi-page forms. It remembers what the
// library would not report: a read that found the file shorter than asked,
// and the first failed write.
//
// A stream that writes asks the kernel to start writing its bytes back to
// disk every kWritebackBytes, and once more for the rest when flushed, so
// that the fsync that makes the file durable finds little left to write;
// after each such request a thread of the stream's own calls fdatasync, so
// that the disk makes the bytes durable while the rest are coded rather
// than all after the last (Flush waits for the one under way). Both are
// only a head start: they change no byte, and the fsync that ends a save
// is still made; a failed fdatasync is a failed write.
class DescriptorStream {
 public:
  // `mode` is "rb" to read, "wb" to write from the descriptor's start, or
  // "w+b" to write and read back (a descriptor open for both).
  DescriptorStream(int fd, const char* mode);
  ~DescriptorStream();
  DescriptorStream(const DescriptorStream&) = delete;
  DescriptorStream& operator=(const DescriptorStream&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  FreeImageIO* IO();
  fi_handle Handle() { return this; }
  // The stream's own descriptor (a duplicate of the one it was made from).
  int Descriptor() const { return file_ ? fileno(file_) : -1; }

  // Back to the first byte, for a second look at the same file.
  bool Rewind();
  // True once a read asked for bytes past the end of the file.
  bool ReadPastEnd() const { return readPastEnd_; }
  // Pushes buffered bytes to the file. False, with WriteError() set, when
  // this or any earlier write failed.
  bool Flush();
  // errno of the first failed write, or 0.
  int WriteError() const { return writeError_; }
  // From now on, after every read, calls `watch` with the bytes that reads
  // have given since this call (rewinds do not take them back): for a
  // progress report. An empty function stops it.
  void WatchReads(std::function<void(std::uint64_t bytesRead)> watch) {
    watch_ = std::move(watch);
    bytesRead_ = 0;
  }
  // Counts `bytes` as read, for the watch, by a reader that reads the file
  // without the stream (through a mapping of it).
  void CountRead(std::uint64_t bytes) {
    bytesRead_ += bytes;
    if (watch_) watch_(bytesRead_);
  }

  // Bytes written between two requests to start writing back.
  static constexpr long kWritebackBytes = 8L << 20;
  // Bytes of a writing stream's buffer: a picture's strips go to the
  // kernel in few large writes, not one or two per strip. A seek to where the stream
  // already is, as a TIFF writer asks for before every strip it appends, is
  // answered without one, as a real seek would empty the buffer.
  static constexpr std::size_t kBufferBytes = std::size_t(1) << 20;

 private:
  static unsigned Read(void* buffer, unsigned size, unsigned count, fi_handle handle);
  static unsigned Write(void* buffer, unsigned size, unsigned count, fi_handle handle);
  static int Seek(fi_handle handle, long offset, int origin);
  static long Tell(fi_handle handle);
  // After a write: pushes the buffer and starts writeback once another
  // kWritebackBytes have been written since the last start.
  void KeepWritingBack();
  // Starts writing back every dirty page of the file, without waiting.
  void StartWriteback();

  class EarlySync;  // the thread that calls fdatasync
  std::unique_ptr<EarlySync> earlySync_;

  std::unique_ptr<char[]> buffer_;  // the stream's, released after it is closed
  std::FILE* file_ = nullptr;
  bool writes_ = false;
  // Kept for a stream that writes (a regular file, always), where seeks go
  // through Seek and Tell alone:
  bool writing_ = false;  // the last call was a write (stdio needs a seek before a read)
  long position_ = 0;     // of the next byte read or written, in bytes
  long end_ = 0;          // the file's size in bytes, counting buffered bytes
  long unstarted_ = 0;    // bytes written since writeback was last started
  bool readPastEnd_ = false;
  int writeError_ = 0;
  std::function<void(std::uint64_t)> watch_;
  std::uint64_t bytesRead_ = 0;  // since WatchReads
};

#endif
