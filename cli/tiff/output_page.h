// A page the TIFF writer writes: a whole picture, or a turn whose rows are
// made a run at a time as they are coded, so that the turned picture is
// never held whole.
#ifndef ZEM_CLI_OUTPUT_PAGE_H
#define ZEM_CLI_OUTPUT_PAGE_H

#include "zem_rotate.h"

#include <FreeImage.h>

#include <cstdint>

struct OutputPage {
  OutputPage(FIBITMAP* whole) : picture(whole) {}  // NOLINT: a picture is a page
  OutputPage(FIBITMAP* kind, const ZEM_Rows* rows) : picture(kind), turn(rows) {}

  // The page's size in pixels.
  std::uint32_t Width() const;
  std::uint32_t Height() const;

  // The page itself; with `turn`, a picture of its kind (type, depth,
  // palette, transparency table, resolution, profile and metadata) whose
  // size is not the page's.
  FIBITMAP* picture;
  // Makes the page's rows; the picture's kind is the turn's.
  const ZEM_Rows* turn = nullptr;
};

#endif
