/*
 * Opens a path once and checks the kind of file on the open descriptor, not by name, so the file
 * checked is the one kept.
 */
#include "input_file.h"

#include <fcntl.h>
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
    // Only the open had to be non-blocking; the other status flags stay as they are.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    bytes_ = std::uint64_t(info.st_size);
    return true;
  }
  // Each refusal ends here, with `reason` already built from errno, which close could change.
  close(fd);
  return false;
}
