#include "tiff/ordered_strips.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Coded strips waiting per coding thread, beyond the one it codes.
const std::uint32_t kWaitingPerThread = 2;

// What the coding threads and the writing thread share.
class StripQueue {
 public:
  StripQueue(std::uint32_t strips, std::uint32_t window) : strips_(strips), window_(window) {}

  // The next strip to code, or false when none is left or the run failed.
  // Waits while too many coded strips wait to be written.
  bool Take(std::uint32_t& strip) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return failed_ || next_ >= strips_ || next_ < written_ + window_; });
    if (failed_ || next_ >= strips_) return false;
    strip = next_++;
    return true;
  }

  void Put(std::uint32_t strip, std::unique_ptr<CodedStrip> coded) {
    std::lock_guard<std::mutex> lock(mutex_);
    done_[strip] = std::move(coded);
    ready_.notify_all();
  }

  void Fail(const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failed_) reason_ = reason;
    failed_ = true;
    ready_.notify_all();
    room_.notify_all();
  }

  // Strip `strip`, once coded; null when the run failed.
  std::unique_ptr<CodedStrip> Wait(std::uint32_t strip) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return failed_ || done_.count(strip) > 0; });
    if (failed_) return nullptr;
    std::unique_ptr<CodedStrip> coded = std::move(done_[strip]);
    done_.erase(strip);
    return coded;
  }

  void Written(std::uint32_t strip) {
    std::lock_guard<std::mutex> lock(mutex_);
    written_ = strip + 1;
    room_.notify_all();
  }

  std::string Reason() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reason_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  const std::uint32_t strips_, window_;
  std::uint32_t next_ = 0, written_ = 0;
  std::map<std::uint32_t, std::unique_ptr<CodedStrip>> done_;
  bool failed_ = false;
  std::string reason_;
};

void CodeStrips(FIBITMAP* picture, const TiffLayout& layout, StripQueue& queue) {
  StripRows rows;
  std::uint32_t strip;
  while (queue.Take(strip)) {
    std::string reason;
    auto coded = std::make_unique<CodedStrip>();
    if (!CodeStrip(picture, layout, strip, rows, *coded, reason)) return queue.Fail(reason);
    queue.Put(strip, std::move(coded));
  }
}

bool CodeAlone(FIBITMAP* picture, const TiffLayout& layout,
               const std::function<bool(std::uint32_t, const CodedStrip&)>& write, std::string& reason) {
  StripRows rows;
  CodedStrip coded;
  for (std::uint32_t strip = 0; strip < layout.strips; ++strip) {
    if (!CodeStrip(picture, layout, strip, rows, coded, reason) || !write(strip, coded)) return false;
  }
  return true;
}

}  // namespace

bool CodeStripsInOrder(FIBITMAP* picture, const TiffLayout& layout, int threads,
                       const std::function<bool(std::uint32_t strip, const CodedStrip& coded)>& write,
                       std::string& reason) {
  const std::uint32_t coders = std::uint32_t(std::min<std::uint64_t>(threads > 1 ? threads : 1, layout.strips));
  if (coders <= 1) return CodeAlone(picture, layout, write, reason);
  StripQueue queue(layout.strips, coders * (1 + kWaitingPerThread));
  std::vector<std::thread> workers;
  try {
    for (std::uint32_t i = 0; i < coders; ++i) workers.emplace_back(CodeStrips, picture, std::cref(layout), std::ref(queue));
  } catch (const std::system_error&) {
    queue.Fail("no thread could be started to code the picture");
  }
  bool written = true;
  for (std::uint32_t strip = 0; strip < layout.strips && written; ++strip) {
    std::unique_ptr<CodedStrip> coded = queue.Wait(strip);
    written = coded && write(strip, *coded);
    if (!coded) {
      reason = queue.Reason();
    } else if (!written) {
      queue.Fail("");
    } else {
      queue.Written(strip);
    }
  }
  for (std::thread& worker : workers) worker.join();
  return written;
}
