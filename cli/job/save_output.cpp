#include "job/save_output.h"

#include "job/library_messages.h"

#include <cstring>

namespace {

// A TIFF of `pages`, written into `stream`. The library makes a new
// multi-page document only under a file name, so it is begun in memory from
// the first page and the others are appended to it.
bool WritePages(const std::vector<FIBITMAP*>& pages, DescriptorStream& stream) {
  FIMEMORY* memory = FreeImage_OpenMemory(nullptr, 0);
  if (!memory) return false;
  bool written = false;
  if (FreeImage_SaveToMemory(FIF_TIFF, pages[0], memory, 0)) {
    if (FIMULTIBITMAP* book = FreeImage_LoadMultiBitmapFromMemory(FIF_TIFF, memory, 0)) {
      for (std::size_t i = 1; i < pages.size(); ++i) FreeImage_AppendPage(book, pages[i]);
      written = FreeImage_GetPageCount(book) == int(pages.size()) &&
                FreeImage_SaveMultiBitmapToHandle(FIF_TIFF, book, stream.IO(), stream.Handle(), 0);
      FreeImage_CloseMultiBitmap(book, 0);
    }
  }
  FreeImage_CloseMemory(memory);
  return written;
}

}  // namespace

bool SaveToStream(FIBITMAP* image, const char* name, DescriptorStream& stream, std::string& reason) {
  const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(name);
  if (fif == FIF_UNKNOWN) {
    reason = "the image library knows no format for this file name";
    return false;
  }
  return SavePagesToStream({image}, fif, 0, stream, reason);
}

bool SavePagesToStream(const std::vector<FIBITMAP*>& pages, FREE_IMAGE_FORMAT fif, int flags, DescriptorStream& stream,
                       std::string& reason) {
  if (!stream.IsOpen()) {
    reason = "the written file could not be opened again";
    return false;
  }
  TakeCodecErrors();
  const bool written = pages.size() == 1 || fif != FIF_TIFF
                           ? FreeImage_SaveToHandle(fif, pages[0], stream.IO(), stream.Handle(), fif == FIF_TIFF ? 0 : flags)
                           : WritePages(pages, stream);
  const bool flushed = stream.Flush();
  const std::string codecErrors = TakeCodecErrors();
  if (written && flushed && codecErrors.empty()) return true;
  reason = "the image could not be written";
  reason += stream.WriteError() ? std::string(": ") + std::strerror(stream.WriteError()) : " (is the disk full?)";
  if (!codecErrors.empty()) reason += " (" + codecErrors + ")";
  return false;
}
