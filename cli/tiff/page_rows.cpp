/*
 * Gives a page's size and hands out its rows counted from the top, either straight from the whole
 * picture or from one kept run of turned rows, which Row has MakeRun refill when the row asked for
 * lies outside it.
 */
#include "tiff/page_rows.h"

#include <algorithm>

std::uint32_t OutputPage::Width() const {
  int width = 0, height = 0;
  if (turn && ZEM_RowsSize(turn, &width, &height)) return std::uint32_t(width);
  return FreeImage_GetWidth(picture);
}

std::uint32_t OutputPage::Height() const {
  int width = 0, height = 0;
  if (turn && ZEM_RowsSize(turn, &width, &height)) return std::uint32_t(height);
  return FreeImage_GetHeight(picture);
}

bool PageRows::MakeRun(std::uint32_t first, std::string& reason) {
  const std::uint32_t count = std::min(runRows_, page_.Height() - first);
  if (!run_ || runCount_ != count) {
    run_.reset(ZEM_RowsPicture(page_.turn, int(count)));
    runCount_ = 0;
    if (!run_) {
      reason = "there is not enough memory to turn the picture";
      return false;
    }
  }
  if (!ZEM_MakeRows(page_.turn, int(first), run_.get())) {
    // A count of 0 marks the run as empty, so the next Row call makes it again.
    runCount_ = 0;
    reason = "there is not enough memory to turn the picture";
    return false;
  }
  runFirst_ = first;
  runCount_ = count;
  return true;
}

const BYTE* PageRows::Row(std::uint32_t top, std::string& reason) {
  if (!page_.turn) return FreeImage_GetScanLine(page_.picture, int(FreeImage_GetHeight(page_.picture) - 1 - top));
  if (runCount_ == 0 || top < runFirst_ || top >= runFirst_ + runCount_) {
    if (!MakeRun(top / runRows_ * runRows_, reason)) return nullptr;
  }
  return FreeImage_GetScanLine(run_.get(), int(runCount_ - 1 - (top - runFirst_)));
}
