/*
 * Drives the supervisor's waiting loop: each round checks the reading bound, then whether the
 * worker is held stopped, then sleeps on the signal descriptor, drains it and asks whether the
 * worker has ended. Each return from Watch follows a waitpid on the worker, so its pid must not be
 * used afterwards. The descriptor must be non-blocking, since it is read until nothing is left.
 */
#include "process/watch.h"

#include "process/run_limits.h"
#include "process/worker_state.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>

double ReadingClock::Bound(const Progress& progress) const {
  if (fixed_) return fixedSeconds_;
  return ReadingBoundSeconds(fileBytes_, progress.declaredPixels, progress.pages);
}

void StopWorker(pid_t worker) {
  kill(worker, SIGKILL);
  waitpid(worker, nullptr, 0);
}

namespace {

// How often the supervisor looks whether the worker is held stopped, in
// milliseconds.
const int kStopCheckMilliseconds = 500;

}  // namespace

Ending Watch(pid_t worker, int signals, const Progress& progress, ReadingClock& clock) {
  StoppedClock stopped;
  for (;;) {
    int timeout = kStopCheckMilliseconds;
    // A bound of 0 means none, so the clock stops mattering once the stage is past reading.
    const double bound = progress.stage <= Progress::kReading ? clock.Bound(progress) : 0;
    if (bound > 0) {
      const double remaining = bound - clock.Elapsed();
      if (remaining <= 0) {
        StopWorker(worker);
        return {Ending::kTimedOut, 0, bound};
      }
      // Rounded up, since 0.4 ms left would otherwise become a timeout of 0 and the loop would
      // spin.
      timeout = std::min(timeout, int(std::ceil(remaining * 1000)));
    }
    stopped.Note(IsStopped(worker));
    if (stopped.Seconds() > kHeldStoppedSeconds) {
      StopWorker(worker);
      return {Ending::kHeldStopped, 0, 0};
    }
    pollfd ready{signals, POLLIN, 0};
    poll(&ready, 1, timeout);
    signalfd_siginfo info;
    while (read(signals, &info, sizeof info) == ssize_t(sizeof info)) {
      const int signal = int(info.ssi_signo);
      if (signal == SIGCONT) {
        clock.Restart();  // time spent stopped is not reading time
        stopped.Restart();
      } else if (signal != SIGCHLD) {
        StopWorker(worker);
        return {Ending::kInterrupted, signal, 0};
      }
    }
    int status = 0;
    // Asked in each round without waiting, because pending SIGCHLDs merge into one and a mere stop
    // can send it too.
    if (waitpid(worker, &status, WNOHANG) == worker) {
      if (WIFEXITED(status)) return {Ending::kExited, WEXITSTATUS(status), 0};
      return {Ending::kSignalled, WTERMSIG(status), 0};
    }
  }
}

// Signals read here are consumed; on false, `ending` is left as it was.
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
