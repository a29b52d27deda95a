/*
 * Sets how many bytes the pictures at work may hold together and what each is charged.
 * MemoryBudget falls from the chosen figure to the kernel's, then to half the physical memory; a 0
 * from AvailableMemory means not known.
 */
#include "batch/memory_budget.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// MemAvailable in bytes, or 0.
std::uint64_t AvailableMemory() {
  std::FILE* info = std::fopen("/proc/meminfo", "re");
  if (!info) return 0;
  char line[256];
  unsigned long long kilobytes = 0;
  while (std::fgets(line, sizeof line, info)) {
    if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) break;
  }
  std::fclose(info);
  return std::uint64_t(kilobytes) << 10;
}

}  // namespace

std::uint64_t MemoryBudget(std::uint64_t chosen) {
  if (chosen > 0) return chosen;
  const std::uint64_t available = AvailableMemory();
  if (available > 0) return available;
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  // The last resort keeps the budget above 0.
  return pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) / 2 : kWorkerBytes;
}

std::uint64_t ChargeFor(std::uint64_t declaredNeed, std::uint64_t fileBytes) {
  // An undeclared 1 MiB file is charged 8 + 24 = 32 MiB.
  return (declaredNeed > 0 ? declaredNeed : fileBytes * kUndeclaredBytesPerFileByte) + kWorkerBytes;
}
