/*
 * Maps an open file once and unmaps it on destruction.
 */
#include "files/mapped_file.h"

#include <sys/mman.h>
#include <sys/stat.h>

MappedFile::~MappedFile() {
  if (data_) munmap(const_cast<std::uint8_t*>(data_), size_);
}

bool MappedFile::Map(int fd) {
  struct stat info;
  // A second call fails, keeping the first mapping.
  if (data_ || fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return false;
  void* at = mmap(nullptr, std::size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  if (at == MAP_FAILED) return false;
  // MAP_FAILED is not null; stored here, it would reach munmap.
  data_ = static_cast<const std::uint8_t*>(at);
  size_ = std::uint64_t(info.st_size);
  return true;
}
