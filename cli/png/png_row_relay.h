// Rows handed from the thread that decodes them to a second thread that
// makes the picture and moves them into it, in batches: the decoding
// goes on while the picture's memory is cleared and touched, with at most
// about 16 MB of rows waiting.
#ifndef ZEM_CLI_PNG_ROW_RELAY_H
#define ZEM_CLI_PNG_ROW_RELAY_H

#include "image/image.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class RowRelay {
 public:
  // Puts a row of `rowBytes` bytes into the picture's row.
  using Put = std::function<void(std::uint8_t* into, const std::uint8_t* row)>;

  // Rows of `rowBytes` bytes each, `height` of them, from the top; the
  // picture made by `make` on the second thread, which starts here (may
  // throw std::system_error when it cannot), and each row put into it by
  // `put`.
  RowRelay(std::function<Image()> make, Put put, std::size_t rowBytes, unsigned height);
  ~RowRelay();
  RowRelay(const RowRelay&) = delete;
  RowRelay& operator=(const RowRelay&) = delete;

  // Room for the next `count` rows, one after another; null when every
  // row has been handed out or the picture could not be made.
  std::uint8_t* Next(unsigned& count);
  // The rows of the last Next are written.
  void Filled();
  // Waits until the second thread has moved every filled batch, and gives
  // the picture when every row was filled; otherwise none.
  Image Finish();

 private:
  struct Batch {
    std::vector<std::uint8_t> bytes;
    unsigned first = 0, count = 0;
  };
  void Move();
  void MoveRows();

  std::function<Image()> make_;
  Put put_;
  std::size_t rowBytes_;
  unsigned height_, rowsPerBatch_;
  unsigned handedOut_ = 0, filled_ = 0;
  std::unique_ptr<Batch> current_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Batch>> ready_, spare_;
  bool ended_ = false, failed_ = false;
  Image picture_;
  std::thread mover_;
};

#endif
