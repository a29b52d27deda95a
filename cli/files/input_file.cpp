#include "files/input_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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

namespace {

std::string MegabytesText(std::uint64_t bytes) {
  return bytes >= (10u << 20) ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes) + " bytes";
}

// Writes all of `bytes` to `fd`; false with errno set when it cannot.
bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = write(fd, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = ENOSPC;
      return false;
    }
    bytes += wrote;
    size -= std::size_t(wrote);
  }
  return true;
}

// Ignores SIGXFSZ while it lives, so that passing the file-size limit is a
// failed write (EFBIG) rather than the end of the program.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &saved_);
  }
  ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &saved_, nullptr); }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction saved_ {};
};

}  // namespace

bool InputFile::OpenStandardInput(std::uint64_t mostBytes, const char* capVariable, std::string& reason) {
  // Decoders seek, and the reading bound wants the size: the bytes are
  // gathered into a file held in memory first.
  const int fd = memfd_create("zem_rot standard input", MFD_CLOEXEC);
  if (fd < 0) {
    reason = std::string("cannot make room for the picture: ") + std::strerror(errno);
    return false;
  }
  const FileSizeSignalIgnored fileSizeSignal;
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
    if (total + std::uint64_t(got) > mostBytes) {
      reason = "holds more than " + MegabytesText(mostBytes) +
               ", the most taken from standard input; give the picture as a file, or allow more with " + capVariable +
               "=<bytes>";
      close(fd);
      return false;
    }
    if (!WriteAll(fd, buffer, std::size_t(got))) {
      reason = errno == EFBIG ? "holds more than the file-size limit (ulimit -f) lets zem_rot keep in memory; "
                                "give the picture as a file, or raise the limit"
                              : std::string("cannot hold the picture in memory: ") + std::strerror(errno);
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
