#include "files/input_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

bool InputFile::Open(const char* path, std::string& reason) {
  // Not blocking, so that opening a pipe with no writer returns at once.
  const int fd = open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const char* what = errno == EACCES ? "cannot read the file: " : "cannot open the file: ";
    reason = what + std::string(std::strerror(errno));
    return false;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    reason = std::string("cannot read the file: ") + std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    reason = "is a folder, not an image file";
  } else if (!S_ISREG(info.st_mode)) {
    reason = "is not a regular file; give the path of an image file";
  } else {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    bytes_ = std::uint64_t(info.st_size);
    return true;
  }
  close(fd);
  return false;
}

bool InputFile::OpenStandardInput(std::string& reason) {
  // Decoders seek, and the reading bound wants the size: the bytes are
  // gathered into a file held in memory first.
  const int fd = memfd_create("zem_rot standard input", MFD_CLOEXEC);
  if (fd < 0) {
    reason = std::string("cannot make room for the picture: ") + std::strerror(errno);
    return false;
  }
  char buffer[1 << 16];
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = std::string("cannot read: ") + std::strerror(errno);
      close(fd);
      return false;
    }
    if (got == 0) break;
    if (write(fd, buffer, size_t(got)) != got) {
      reason = std::string("cannot hold the picture in memory: ") + std::strerror(errno);
      close(fd);
      return false;
    }
    total += std::uint64_t(got);
  }
  lseek(fd, 0, SEEK_SET);
  fd_ = fd;
  bytes_ = total;
  return true;
}
