// The image library's reads and writes through an open file descriptor, so
// that it never opens anything by name.
#ifndef ZEM_CLI_DESCRIPTOR_STREAM_H
#define ZEM_CLI_DESCRIPTOR_STREAM_H

#include <FreeImage.h>

#include <cstdio>

// A stdio stream over a duplicate of `fd`, buffered as the library's own
// file handling is, with callbacks for FreeImage_LoadFromHandle,
// FreeImage_GetFileTypeFromHandle, FreeImage_SaveToHandle and their
// multi-page forms. It remembers what the library would not report: a read
// that found the file shorter than asked, and the first failed write.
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

  // Back to the first byte, for a second look at the same file.
  bool Rewind();
  // True once a read asked for bytes past the end of the file.
  bool ReadPastEnd() const { return readPastEnd_; }
  // Pushes buffered bytes to the file. False, with WriteError() set, when
  // this or any earlier write failed.
  bool Flush();
  // errno of the first failed write, or 0.
  int WriteError() const { return writeError_; }

 private:
  static unsigned Read(void* buffer, unsigned size, unsigned count, fi_handle handle);
  static unsigned Write(void* buffer, unsigned size, unsigned count, fi_handle handle);
  static int Seek(fi_handle handle, long offset, int origin);
  static long Tell(fi_handle handle);

  std::FILE* file_ = nullptr;
  bool readPastEnd_ = false;
  int writeError_ = 0;
};

#endif
