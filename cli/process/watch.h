// Watching the working process: its end, the terminating signals that
// reach the supervisor, and the bound on how long reading may take.
#ifndef ZEM_CLI_WATCH_H
#define ZEM_CLI_WATCH_H

#include "job/progress.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>

// How the working process's run ended, as the supervisor saw it.
struct Ending {
  enum Kind { kExited, kSignalled, kTimedOut, kInterrupted, kHeldStopped } kind;
  int code;      // exit status, or signal number
  double bound;  // for kTimedOut: the reading bound in seconds
};

// The time spent reading, and the bound it must stay within: the one set
// in the environment (`fixed`), or else one that grows with the file and
// with what its headers declare (see ReadingBoundSeconds).
class ReadingClock {
 public:
  ReadingClock(std::uint64_t fileBytes, bool fixed, double fixedSeconds)
      : fileBytes_(fileBytes), fixed_(fixed), fixedSeconds_(fixedSeconds) {
    Restart();
  }
  void Restart() { start_ = std::chrono::steady_clock::now(); }
  // The bound in seconds for what the worker has declared so far; 0 for none.
  double Bound(const Progress& progress) const;
  double Elapsed() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

 private:
  std::uint64_t fileBytes_;
  bool fixed_;
  double fixedSeconds_;
  std::chrono::steady_clock::time_point start_;
};

// Waits for the worker to end, for a terminating signal on the signal
// descriptor `signals`, for reading to outlast its bound, or for the worker
// to stay stopped from outside for longer than kHeldStoppedSeconds,
// whichever comes first; a worker that has not ended by itself is killed
// and reaped. A continue after a stop restarts both clocks: time spent
// stopped is not reading time, and a stop of the whole program is not the
// worker's alone.
Ending Watch(pid_t worker, int signals, const Progress& progress, ReadingClock& clock);

// Kills the worker and waits for it to be gone.
void StopWorker(pid_t worker);

// Turns `ending` into an interruption when a terminating signal is pending
// on `signals`.
bool TakePendingSignal(int signals, Ending& ending);

#endif
