#include "job/save_output.h"

#include "job/library_messages.h"

#include <cstring>

namespace {

// A TIFF of `pages`, written into `stream`. The library makes a new
// multi-page document only under a file name, so it is begun in memory from
// the first page and the others are appended to it.
bool WritePages(const Pages& pages, DescriptorStream& stream) {
  const Memory memory(FreeImage_OpenMemory(nullptr, 0));
  if (!memory || !FreeImage_SaveToMemory(FIF_TIFF, pages[0].get(), memory.get(), 0)) return false;
  const MultiPage book(FreeImage_LoadMultiBitmapFromMemory(FIF_TIFF, memory.get(), 0));
  if (!book) return false;
  for (std::size_t i = 1; i < pages.size(); ++i) FreeImage_AppendPage(book.get(), pages[i].get());
  return FreeImage_GetPageCount(book.get()) == int(pages.size()) &&
         FreeImage_SaveMultiBitmapToHandle(FIF_TIFF, book.get(), stream.IO(), stream.Handle(), 0);
}

}  // namespace

bool SavePagesToStream(const Pages& pages, FREE_IMAGE_FORMAT fif, DescriptorStream& stream,
                       std::string& reason) {
  if (!stream.IsOpen()) {
    reason = "the written file could not be opened again";
    return false;
  }
  TakeCodecErrors();
  const bool written = pages.size() == 1 || fif != FIF_TIFF
                           ? FreeImage_SaveToHandle(fif, pages[0].get(), stream.IO(), stream.Handle(), 0)
                           : WritePages(pages, stream);
  const bool flushed = stream.Flush();
  const std::string codecErrors = TakeCodecErrors();
  if (written && flushed && codecErrors.empty()) return true;
  reason = "the image could not be written";
  reason += stream.WriteError() ? std::string(": ") + std::strerror(stream.WriteError()) : " (is the disk full?)";
  if (!codecErrors.empty()) reason += " (" + codecErrors + ")";
  return false;
}
