// A file's bytes seen in memory, read only, without copying them.
#ifndef ZEM_CLI_MAPPED_FILE_H
#define ZEM_CLI_MAPPED_FILE_H

#include <cstdint>

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the whole of the regular file open on `fd` (the descriptor's
  // position is left alone). False when it is empty, not a regular file,
  // or cannot be mapped.
  bool Map(int fd);

  const std::uint8_t* Data() const { return data_; }
  std::uint64_t Size() const { return size_; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::uint64_t size_ = 0;
};

#endif
