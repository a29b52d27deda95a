/*
 * The decoding thread takes a batch with Next, writes its rows and hands it over with Filled; the
 * mover thread empties it and returns it to a spare list for reuse. One mutex and one condition
 * variable guard both queues and the flags ended_ and failed_, while the counters and current_
 * belong to the calling thread. Finish comes last, since it ends the mover.
 */
#include "png/png_row_relay.h"

#include <algorithm>
#include <new>

namespace {

// About this many bytes a batch: small enough to stay in the cache between
// the two threads, large enough that handing over costs nothing.
const std::size_t kBatchBytes = std::size_t(1) << 18;
// Batches that may wait for the second thread (while it makes the
// picture, say) before the decoding waits too: about 16 MB.
const std::size_t kMostWaiting = 64;

}  // namespace

// Rows of 6000 bytes go 43 to a batch (262144 / 6000); a row longer than a batch still gets one to
// itself.
RowRelay::RowRelay(std::function<Image()> make, Put put, std::size_t rowBytes, unsigned height)
    : make_(std::move(make)),
      put_(std::move(put)),
      rowBytes_(rowBytes),
      height_(height),
      rowsPerBatch_(unsigned(std::max<std::size_t>(1, kBatchBytes / std::max<std::size_t>(1, rowBytes)))) {
  mover_ = std::thread([this] { Move(); });
}

RowRelay::~RowRelay() { Finish(); }

std::uint8_t* RowRelay::Next(unsigned& count) {
  if (handedOut_ == height_) return nullptr;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // A mover that failed empties no more batches, so without failed_ a full queue would hold the
    // decoder here for good.
    changed_.wait(lock, [&] { return failed_ || ready_.size() < kMostWaiting; });
    if (failed_) return nullptr;
    if (!spare_.empty()) {
      current_ = std::move(spare_.front());
      spare_.pop_front();
    }
  }
  if (!current_) current_.reset(new Batch);
  count = std::min(rowsPerBatch_, height_ - handedOut_);
  current_->bytes.resize(rowsPerBatch_ * rowBytes_);
  current_->first = handedOut_;
  current_->count = count;
  handedOut_ += count;
  return current_->bytes.data();
}

void RowRelay::Filled() {
  filled_ += current_->count;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ready_.push_back(std::move(current_));
  }
  changed_.notify_all();
}

void RowRelay::Move() {
  try {
    MoveRows();
  } catch (const std::bad_alloc&) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      failed_ = true;
      picture_.reset();
    }
    changed_.notify_all();
  }
}

void RowRelay::MoveRows() {
  Image picture = make_();
  std::unique_lock<std::mutex> lock(mutex_);
  if (!picture) {
    failed_ = true;
    changed_.notify_all();
    return;
  }
  for (;;) {
    changed_.wait(lock, [&] { return ended_ || !ready_.empty(); });
    // ended_ alone does not stop the loop: batches still queued are moved first.
    if (ready_.empty()) break;
    std::unique_ptr<Batch> batch = std::move(ready_.front());
    ready_.pop_front();
    lock.unlock();
    FIBITMAP* into = picture.get();
    for (unsigned i = 0; i < batch->count; ++i) {
      put_(FreeImage_GetScanLine(into, int(height_ - 1 - batch->first - i)), &batch->bytes[i * rowBytes_]);
    }
    lock.lock();
    spare_.push_back(std::move(batch));
    changed_.notify_all();
  }
  picture_ = std::move(picture);
}

Image RowRelay::Finish() {
  if (!mover_.joinable()) return nullptr;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
  mover_.join();
  if (filled_ != height_) picture_.reset();
  return std::move(picture_);
}
