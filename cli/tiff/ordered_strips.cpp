#include "tiff/ordered_strips.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Coded strips waiting per coding thread, beyond the run it codes.
const std::uint32_t kWaitingPerThread = 2;

// What the coding threads and the writing thread share.
class StripQueue {
 public:
  StripQueue(std::uint32_t strips, std::uint32_t run, std::uint32_t window)
      : strips_(strips), run_(run), window_(window) {
    spare_.reserve(window);
  }

  // The first strip of the next run to code, or false when none is left or
  // the writing failed. Waits while too many coded strips wait to be
  // written.
  bool Take(std::uint32_t& strip) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The window limits where a run may start, not where it ends. With a window of 40 and runs of
    // 8, runs at 0 to 32 can be taken before anything is written, and the one at 40 once strip 0
    // is. A waiting thread cannot block the writer, because the strip that the writer needs next
    // has already been claimed.
    room_.wait(lock, [&] { return failed_ || next_ >= strips_ || next_ < written_ + window_; });
    if (failed_ || next_ >= strips_) return false;
    strip = next_;
    // May step past the last strip; CodeStrips cuts the run to fit.
    next_ += run_;
    return true;
  }

  void Put(std::uint32_t strip, std::unique_ptr<CodedStrip> coded) {
    std::lock_guard<std::mutex> lock(mutex_);
    done_[strip] = std::move(coded);
    ready_.notify_all();
  }

  void Fail(const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The first reason is kept, as later failures may only follow from it.
    if (!failed_) reason_ = reason;
    failed_ = true;
    // Both sides are woken: the writer may be waiting for a strip that will not come, and coders
    // for room that will not be made.
    ready_.notify_all();
    room_.notify_all();
  }

  // Strip `strip`, once coded; null when the run failed.
  std::unique_ptr<CodedStrip> Wait(std::uint32_t strip) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return failed_ || done_.count(strip) > 0; });
    // Failure comes first, even when this strip is already coded.
    if (failed_) return nullptr;
    std::unique_ptr<CodedStrip> coded = std::move(done_[strip]);
    done_.erase(strip);
    return coded;
  }

  // Strip `strip` is written; its buffer is kept for a strip to come.
  void Written(std::uint32_t strip, std::unique_ptr<CodedStrip> coded) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Relies on strips being written in order: strip + 1 is then the number written so far.
    written_ = strip + 1;
    spare_.push_back(std::move(coded));
    room_.notify_all();
  }

  // A buffer for a coded strip: one written before, which keeps its
  // memory (fresh memory costs more than reused), or a new one.
  std::unique_ptr<CodedStrip> Buffer() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty()) return std::make_unique<CodedStrip>();
    std::unique_ptr<CodedStrip> buffer = std::move(spare_.back());
    spare_.pop_back();
    return buffer;
  }

  std::string Reason() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reason_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  const std::uint32_t strips_, run_, window_;
  std::uint32_t next_ = 0, written_ = 0;
  // Keyed by strip number, since threads finish out of order.
  std::map<std::uint32_t, std::unique_ptr<CodedStrip>> done_;
  std::vector<std::unique_ptr<CodedStrip>> spare_;
  bool failed_ = false;
  std::string reason_;
};

std::uint32_t RunRows(const TiffLayout& layout) { return layout.stripsPerRun * layout.rowsPerStrip; }

void CodeStrips(const OutputPage& page, const TiffLayout& layout, StripQueue& queue) {
  PageRows pixels(page, RunRows(layout));
  StripRows rows;
  std::uint32_t first;
  while (queue.Take(first)) {
    const std::uint32_t end = std::min(layout.strips, first + layout.stripsPerRun);
    for (std::uint32_t strip = first; strip < end; ++strip) {
      std::string reason;
      std::unique_ptr<CodedStrip> coded;
      try {
        coded = queue.Buffer();
      } catch (const std::bad_alloc&) { return queue.Fail("there is not enough memory to code the picture"); }
      if (!CodeStrip(page.picture, pixels, layout, strip, rows, *coded, reason)) return queue.Fail(reason);
      queue.Put(strip, std::move(coded));
    }
  }
}

bool CodeAlone(const OutputPage& page, const TiffLayout& layout,
               const std::function<bool(std::uint32_t, const CodedStrip&)>& write, std::string& reason) {
  PageRows pixels(page, RunRows(layout));
  StripRows rows;
  CodedStrip coded;
  for (std::uint32_t strip = 0; strip < layout.strips; ++strip) {
    // One buffer serves all strips, so `write` must be done with it on return. It is not called
    // for a strip whose coding failed.
    if (!CodeStrip(page.picture, pixels, layout, strip, rows, coded, reason) || !write(strip, coded)) return false;
  }
  return true;
}

}  // namespace

bool CodeStripsInOrder(const OutputPage& page, const TiffLayout& layout, int threads,
                       const std::function<bool(std::uint32_t strip, const CodedStrip& coded)>& write,
                       std::string& reason) {
  const std::uint32_t runs = (layout.strips + layout.stripsPerRun - 1) / layout.stripsPerRun;
  const std::uint32_t coders = std::uint32_t(std::min<std::uint64_t>(threads > 1 ? threads : 1, runs));
  if (coders <= 1) return CodeAlone(page, layout, write, reason);
  StripQueue queue(layout.strips, layout.stripsPerRun, coders * (layout.stripsPerRun + kWaitingPerThread));
  std::vector<std::thread> workers;
  // Threads that cannot be started (no memory for their stacks, or the
  // process's limit) leave the strips to those that did; with none, the
  // calling thread codes them all. Each strip is coded alone, so the bytes
  // are the same.
  try {
    workers.reserve(coders);
    for (std::uint32_t i = 0; i < coders; ++i)
      workers.emplace_back(CodeStrips, std::cref(page), std::cref(layout), std::ref(queue));
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {}
  if (workers.empty()) return CodeAlone(page, layout, write, reason);
  bool written = true;
  for (std::uint32_t strip = 0; strip < layout.strips && written; ++strip) {
    std::unique_ptr<CodedStrip> coded = queue.Wait(strip);
    written = coded && write(strip, *coded);
    if (!coded) {
      reason = queue.Reason();
    } else if (!written) {
      queue.Fail("");
    } else {
      queue.Written(strip, std::move(coded));
    }
  }
  for (std::thread& worker : workers) worker.join();
  return written;
}
