/*
 * Settles the number of threads from the environment's value or a chosen number, falling back on
 * the cores available.
 */
#include "job/thread_count.h"

#include <sched.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

const char kThreadsVariable[] = "ZEM_ROT_THREADS";

bool ThreadsFromEnvironment(int& threads, std::string& reason) {
  threads = 0;
  const char* text = std::getenv(kThreadsVariable);
  if (!text) return true;
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(text, &end, 10);
  // Text without digits leaves end at its start, and "8x" leaves it at the x.
  if (end == text || *end != '\0' || errno != 0 || number < 1 || number > 4096) {
    reason = "give a number of threads from 1 to 4096";
    return false;
  }
  threads = int(number);
  return true;
}

int ThreadCount(int chosen) {
  if (chosen >= 1) return chosen;
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) return CPU_COUNT(&cores);
  const unsigned machine = std::thread::hardware_concurrency();
  // The library may answer 0 when it cannot tell.
  return machine > 0 ? int(machine) : 1;
}
