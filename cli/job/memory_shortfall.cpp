#include "job/memory_shortfall.h"

#include <unistd.h>

#include <cstdio>

namespace {

std::uint64_t OwnSizeBytes() {
  unsigned long long pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return pages * std::uint64_t(sysconf(_SC_PAGESIZE));
}

std::string Megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

}  // namespace

std::string MemoryShortfall(const DeclaredPicture& picture, std::uint64_t limit) {
  if (limit == 0 || picture.bytes == 0 || picture.bytes + OwnSizeBytes() <= limit) return "";
  return "its header declares " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
         " pixels of " + std::to_string(picture.bpp) + " bits, which need about " + Megabytes(picture.bytes) +
         " of memory, more than the " + Megabytes(limit) + " this run may use";
}
