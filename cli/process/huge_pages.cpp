#include "process/huge_pages.h"

#include <gnu/libc-version.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kVariable[] = "GLIBC_TUNABLES";
const char kTunable[] = "glibc.malloc.hugetlb";

// True when the kernel's transparent huge pages are in "madvise" mode: the
// one mode where the allocator's asking makes a difference.
bool HugePagesOnlyWhenAsked() {
  std::FILE* mode = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "re");
  if (!mode) return false;
  char line[128] = {};
  const bool read = std::fgets(line, sizeof line, mode) != nullptr;
  std::fclose(mode);
  return read && std::strstr(line, "[madvise]") != nullptr;
}

// glibc reads glibc.malloc.hugetlb from version 2.35 on.
bool AllocatorKnowsHugePages() {
  int major = 0, minor = 0;
  if (std::sscanf(gnu_get_libc_version(), "%d.%d", &major, &minor) != 2) return false;
  return major > 2 || (major == 2 && minor >= 35);
}

bool IsLargeFile(const char* name) {
  struct stat info;
  return stat(name, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= kHugePagesFileBytes;
}

}  // namespace

std::string TunablesWithHugePages(const char* current) {
  const std::string setting = std::string(kTunable) + "=1";
  if (!current || !*current) return setting;
  if (std::strstr(current, kTunable)) return "";
  return std::string(current) + ":" + setting;
}

void RestartWithHugePages(char** argv, const char* inputName) {
  const char* current = std::getenv(kVariable);
  const std::string extended = TunablesWithHugePages(current);
  if (extended.empty()) return;  // chosen already, by the user or by the restart
  if (getauxval(AT_SECURE) || !IsLargeFile(inputName) || !AllocatorKnowsHugePages() || !HugePagesOnlyWhenAsked()) {
    return;
  }
  const bool wasSet = current != nullptr;
  const std::string kept = wasSet ? current : "";
  if (setenv(kVariable, extended.c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Still here: go on as started, with the environment as it was.
  if (wasSet) {
    setenv(kVariable, kept.c_str(), 1);
  } else {
    unsetenv(kVariable);
  }
}
