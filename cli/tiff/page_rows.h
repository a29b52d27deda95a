// A page's rows as one coding thread reads them, from the top: a whole
// picture's own, or runs of a turn, each made when a row of it is first
// asked for and kept until a row of another run is.
#ifndef ZEM_CLI_PAGE_ROWS_H
#define ZEM_CLI_PAGE_ROWS_H

#include "image/image.h"
#include "tiff/output_page.h"

#include <FreeImage.h>

#include <cstdint>
#include <string>

class PageRows {
 public:
  // Rows of `page`, a turn's made `runRows` at a time: run k holds rows
  // k x runRows on, so the runs are the same whoever reads them.
  PageRows(const OutputPage& page, std::uint32_t runRows) : page_(page), runRows_(runRows ? runRows : 1) {}

  // The bytes of row `top` (0 at the top) as the picture stores them; null,
  // with `reason` set, when its run cannot be made.
  const BYTE* Row(std::uint32_t top, std::string& reason);

 private:
  bool MakeRun(std::uint32_t first, std::string& reason);

  OutputPage page_;
  std::uint32_t runRows_;
  Image run_;
  std::uint32_t runFirst_ = 0, runCount_ = 0;
};

#endif
