#include "job/memory_shortfall.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// This process's /proc/self/statm, opened once and read again from its
// start for every answer, so that a process that may open nothing more
// can still tell its size.
int OwnSizeFile() {
  static const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  return fd;
}

std::uint64_t OwnSizeBytes() {
  char text[128];
  const ssize_t got = OwnSizeFile() >= 0 ? pread(OwnSizeFile(), text, sizeof text - 1, 0) : -1;
  if (got <= 0) return 0;
  text[got] = '\0';
  return std::strtoull(text, nullptr, 10) * std::uint64_t(sysconf(_SC_PAGESIZE));
}

std::string Megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

}  // namespace

std::string MemoryShortfall(const DeclaredPicture& picture, std::uint64_t limit) {
  if (limit == 0 || picture.bytes == 0 || picture.bytes + OwnSizeBytes() <= limit) return "";
  return "its header declares " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
         " pixels of " + std::to_string(picture.bpp) + " bits, which need about " + Megabytes(picture.bytes) +
         " of memory, more than the " + Megabytes(limit) + " this run may use";
}

void PrepareMemoryShortfall() { OwnSizeFile(); }
