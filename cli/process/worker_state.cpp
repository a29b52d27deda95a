/*
 * Reads a process's state letter from its /proc stat line.
 */
#include "process/worker_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

bool IsStopped(pid_t pid) {
  const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[512];
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return false;
  text[got] = '\0';
  // "<pid> (<command>) <state> ...": the command may hold anything, ')' too.
  const char* close = std::strrchr(text, ')');
  // The last ')' ends the command, so in "7 (a) b) T 1" the state is the T two characters after
  // it.
  if (!close || close[1] != ' ') return false;
  return close[2] == 'T' || close[2] == 't';
}
