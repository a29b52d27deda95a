// Work split over threads: the passes hand out pieces that are independent
// of each other (bands of columns, runs of rows), so the bytes made are the
// same whatever the number of threads and whichever thread takes a piece.
#ifndef ZEM_ROTATE_PARALLEL_H
#define ZEM_ROTATE_PARALLEL_H

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace zem {

// Calls piece(i) for every i in 0 .. count - 1, on the caller's thread and
// up to threads - 1 others (threads 0 or 1: the caller's alone), each piece
// once. A piece returns false when it could not be done (memory); the
// others still run, and the whole is false. Threads that the system cannot
// start (or that there is no memory to keep track of) leave their share to
// those that did start, down to the caller's thread alone.
template <class Piece>
bool ForEachPiece(long long count, int threads, Piece piece) {
  std::atomic<long long> next{0};
  std::atomic<bool> done{true};
  auto work = [&]() {
    for (long long i = next++; i < count; i = next++) {
      if (!piece(i)) done = false;
    }
  };
  const long long helpers = std::min<long long>(std::max(threads, 1) - 1, count - 1);
  std::vector<std::thread> started;
  try {
    started.reserve(std::size_t(std::max(helpers, 0LL)));
    for (long long t = 0; t < helpers; ++t) started.emplace_back(work);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {}
  work();
  for (std::thread& thread : started) thread.join();
  return done;
}

}  // namespace zem

#endif
