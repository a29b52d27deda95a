#include "process/watch.h"

#include "process/run_limits.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>

double ReadingClock::Bound(const Progress& progress) const {
  if (fixed_) return fixedSeconds_;
  const std::uint64_t pixels =
      progress.declared ? std::uint64_t(progress.picture.width) * progress.picture.height : 0;
  return ReadingBoundSeconds(fileBytes_, pixels);
}

void StopWorker(pid_t worker) {
  kill(worker, SIGKILL);
  waitpid(worker, nullptr, 0);
}

Ending Watch(pid_t worker, int signals, const Progress& progress, ReadingClock& clock) {
  for (;;) {
    int timeout = -1;  // milliseconds
    const double bound = progress.stage <= Progress::kReading ? clock.Bound(progress) : 0;
    if (bound > 0) {
      const double remaining = bound - clock.Elapsed();
      if (remaining <= 0) {
        StopWorker(worker);
        return {Ending::kTimedOut, 0, bound};
      }
      timeout = int(std::ceil(std::min(remaining, 3600.0) * 1000));
    }
    pollfd ready{signals, POLLIN, 0};
    poll(&ready, 1, timeout);
    signalfd_siginfo info;
    while (read(signals, &info, sizeof info) == ssize_t(sizeof info)) {
      const int signal = int(info.ssi_signo);
      if (signal == SIGCONT) {
        clock.Restart();  // time spent stopped is not reading time
      } else if (signal != SIGCHLD) {
        StopWorker(worker);
        return {Ending::kInterrupted, signal, 0};
      }
    }
    int status = 0;
    if (waitpid(worker, &status, WNOHANG) == worker) {
      if (WIFEXITED(status)) return {Ending::kExited, WEXITSTATUS(status), 0};
      return {Ending::kSignalled, WTERMSIG(status), 0};
    }
  }
}

bool TakePendingSignal(int signals, Ending& ending) {
  signalfd_siginfo info;
  while (read(signals, &info, sizeof info) == ssize_t(sizeof info)) {
    const int signal = int(info.ssi_signo);
    if (signal != SIGCHLD && signal != SIGCONT) {
      ending = {Ending::kInterrupted, signal, 0};
      return true;
    }
  }
  return false;
}
