// Whether the working process is held stopped: by a stop signal sent to it
// alone, or by a debugger tracing it.
#ifndef ZEM_CLI_WORKER_STATE_H
#define ZEM_CLI_WORKER_STATE_H

#include <sys/types.h>

#include <chrono>

// Seconds that the worker may stay stopped while the supervisor runs before
// the run is ended. A stop of the whole program (Ctrl-Z) stops the
// supervisor too, and its continue starts the count again.
const double kHeldStoppedSeconds = 3.0;

// True when process `pid` is stopped or in a tracing stop, as /proc tells;
// false when it runs or /proc cannot tell.
bool IsStopped(pid_t pid);

// How long the worker has been seen stopped without a break.
class StoppedClock {
 public:
  // Notes what was seen of the worker just now.
  void Note(bool stopped) {
    if (!stopped) {
      since_.reset();
    } else if (!since_.has) {
      since_ = {true, std::chrono::steady_clock::now()};
    }
  }
  // After the supervisor was itself stopped: nothing seen before counts.
  void Restart() { since_.reset(); }
  bool Stopped() const { return since_.has; }
  double Seconds() const {
    return since_.has ? std::chrono::duration<double>(std::chrono::steady_clock::now() - since_.at).count() : 0;
  }

 private:
  struct Since {
    bool has = false;
    std::chrono::steady_clock::time_point at{};
    void reset() { has = false; }
  } since_;
};

#endif
