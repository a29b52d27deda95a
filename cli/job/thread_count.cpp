#include "job/thread_count.h"

#include <sched.h>

#include <cstdlib>
#include <thread>

namespace {

const int kMostThreads = 4096;

int FromEnvironment() {
  const char* text = std::getenv("ZEM_ROT_THREADS");
  if (!text || !*text) return 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return *end == '\0' && value >= 1 && value <= kMostThreads ? int(value) : 0;
}

int Cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? int(cores) : 1;
}

}  // namespace

int ThreadCount(const RunOptions& options) {
  if (options.threads > 0) return options.threads;
  const int asked = FromEnvironment();
  return asked > 0 ? asked : Cores();
}
