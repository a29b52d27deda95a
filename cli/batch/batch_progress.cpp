/*
 * Tallies finished pictures and prints the tally to standard error; each print records the tenth
 * shown and whether its line still lacks a newline, for later calls to consult.
 */
#include "batch/batch_progress.h"

#include <cmath>
#include <cstdio>
#include <string>

PictureCount::PictureCount(bool on, bool terminal, int total) : on_(on), terminal_(terminal), total_(total) {
  if (on_) Show();
}

void PictureCount::Done(bool failed) {
  ++done_;
  failed_ += failed ? 1 : 0;
  if (!on_) return;
  // Off a terminal, with 25 pictures, the second gives tenth 0 and prints nothing; the third gives
  // 1 and prints.
  const int tenth = total_ > 0 ? done_ * 10 / total_ : 10;
  if (terminal_ || tenth > shownTenth_ || done_ == total_) Show();
}

void PictureCount::EndLine() {
  if (!lineOpen_) return;
  std::fputc('\n', stderr);
  lineOpen_ = false;
}

void PictureCount::Show() {
  std::string left;
  if (done_ > 0 && done_ < total_) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // With 3 of 12 done in 6 seconds, 6 / 3 * 9 gives 18.
    left = ", about " + std::to_string(std::lround(seconds / done_ * (total_ - done_))) + " s left";
  }
  const bool ends = !terminal_ || done_ == total_;
  std::fprintf(stderr, "%szem_rot: %d of %d pictures done, %d failed%s%s", terminal_ ? "\r\033[K" : "", done_, total_,
               failed_, left.c_str(), ends ? "\n" : "");
  std::fflush(stderr);
  lineOpen_ = !ends;
  shownTenth_ = total_ > 0 ? done_ * 10 / total_ : 10;
}
