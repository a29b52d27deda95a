// Ownership of the image library's objects: each is released by its owner,
// on every path, and by nothing else.
#ifndef ZEM_CLI_IMAGE_H
#define ZEM_CLI_IMAGE_H

#include "zem_rotate.h"

#include <FreeImage.h>

#include <memory>
#include <vector>

// FreeImage_Unload, and the pixels too of a picture whose pixels the
// program allocated itself (image/picture_memory.h).
void ReleasePicture(FIBITMAP* picture);

struct ImageRelease {
  void operator()(FIBITMAP* image) const { ReleasePicture(image); }
};
struct MultiPageRelease {
  void operator()(FIMULTIBITMAP* book) const { FreeImage_CloseMultiBitmap(book, 0); }
};
struct MemoryRelease {
  void operator()(FIMEMORY* memory) const { FreeImage_CloseMemory(memory); }
};
struct TurnRelease {
  void operator()(ZEM_Rows* rows) const { ZEM_EndRows(rows); }
};

// One picture; empty where none was made.
using Image = std::unique_ptr<FIBITMAP, ImageRelease>;
// The pictures of a run, in page order.
using Pages = std::vector<Image>;
// A multi-page document, closed without saving.
using MultiPage = std::unique_ptr<FIMULTIBITMAP, MultiPageRelease>;
// A file held in the library's memory.
using Memory = std::unique_ptr<FIMEMORY, MemoryRelease>;
// A turn planned to be made a run of rows at a time.
using TurnPlan = std::unique_ptr<ZEM_Rows, TurnRelease>;

// The pictures of `pages`, in order, for a call that only reads or
// changes them: `pages` still owns them.
inline std::vector<FIBITMAP*> Borrowed(const Pages& pages) {
  std::vector<FIBITMAP*> pictures;
  pictures.reserve(pages.size());
  for (const Image& page : pages) pictures.push_back(page.get());
  return pictures;
}

#endif
