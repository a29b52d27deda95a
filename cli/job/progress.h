// What the working process tells the supervising one while it runs. It
// lives in memory shared by the two, so the supervisor can still read it
// after the worker has crashed.
#ifndef ZEM_CLI_PROGRESS_H
#define ZEM_CLI_PROGRESS_H

#include <atomic>
#include <cstdint>

// What a picture's header declares, as far as it can be read without pixels.
struct DeclaredPicture {
  unsigned width = 0, height = 0, bpp = 0;
  std::uint64_t bytes = 0;  // memory its pixels take; 0 when not known
};

struct Progress {
  enum Stage : int { kStarting, kReading, kRotating, kWriting };

  std::atomic<int> stage{kStarting};
  // The input's header, once read; `declared` is set before pixels are.
  std::atomic<bool> declared{false};
  DeclaredPicture picture;  // of a multi-page file: the page being read
  // What the reading bound counts: the pixels that the headers of all the
  // input's pictures declare, and how many pages it has (0 for one picture).
  std::atomic<std::uint64_t> declaredPixels{0};
  std::atomic<unsigned> pages{0};
  std::atomic<std::uint64_t> memoryLimit{0};  // bytes, 0 for none
  // The status the worker chose, set just before it exits; -1 until then.
  std::atomic<int> status{-1};
};

#endif
