#include "job/save_output.h"

#include "image/image_tag.h"

#include "job/library_messages.h"

#include <cstring>

namespace {

// An animation's screen made the size of its turned frames, which all
// have the first one's size.
void SetScreenSize(FIBITMAP* first) {
  for (const char* key : {"LogicalWidth", "LogicalHeight"}) {
    const WORD size = WORD(key[7] == 'W' ? FreeImage_GetWidth(first) : FreeImage_GetHeight(first));
    SetTag(first, FIMD_ANIMATION, key, FIDT_SHORT, 1, &size);
  }
}

// An animation (a GIF) of `pages`, written into `stream`. The library
// makes a new multi-page document only under a file name, so it is begun
// in memory from the first page and the others are appended to it.
bool WritePages(const std::vector<OutputPage>& pages, FREE_IMAGE_FORMAT fif, DescriptorStream& stream) {
  const Memory memory(FreeImage_OpenMemory(nullptr, 0));
  if (!memory) return false;
  SetScreenSize(pages[0].picture);
  if (!FreeImage_SaveToMemory(fif, pages[0].picture, memory.get(), 0)) return false;
  const MultiPage book(FreeImage_LoadMultiBitmapFromMemory(fif, memory.get(), 0));
  if (!book) return false;
  for (std::size_t i = 1; i < pages.size(); ++i) FreeImage_AppendPage(book.get(), pages[i].picture);
  return FreeImage_GetPageCount(book.get()) == int(pages.size()) &&
         FreeImage_SaveMultiBitmapToHandle(fif, book.get(), stream.IO(), stream.Handle(), 0);
}

// Why a write failed: the system's words, or a guess, and the codec's.
std::string WriteFailure(const DescriptorStream& stream, const std::string& codecErrors) {
  std::string reason = "the image could not be written";
  reason += stream.WriteError() ? std::string(": ") + std::strerror(stream.WriteError()) : " (is the disk full?)";
  if (!codecErrors.empty()) reason += " (" + codecErrors + ")";
  return reason;
}

}  // namespace

bool SavePagesToStream(const std::vector<OutputPage>& pages, FREE_IMAGE_FORMAT fif, int flags, DescriptorStream& stream,
                       std::string& reason, const TiffChoices& tiff) {
  if (!stream.IsOpen()) {
    reason = "the written file could not be opened again";
    return false;
  }
  TakeCodecErrors();
  std::string tiffReason;
  bool written;
  const OutputFormat& format = FormatRow(fif);
  if (format.writer == Writer::kProgram) {
    TiffChoices choices = tiff;
    if (format.quality == QualityUse::kQuality) choices.quality = flags;
    if (format.quality == QualityUse::kRatio) choices.ratio = flags;
    written = format.own->write(pages, choices, stream.IO(), stream.Handle(), tiffReason);
  } else {
    written = pages.size() == 1 || format.pages != PageUse::kFrames
                  ? FreeImage_SaveToHandle(fif, pages[0].picture, stream.IO(), stream.Handle(), flags)
                  : WritePages(pages, fif, stream);
  }
  const bool flushed = stream.Flush();
  const std::string codecErrors = TakeCodecErrors();
  if (written && flushed && codecErrors.empty()) return true;
  if (!tiffReason.empty() && !stream.WriteError()) {
    reason = tiffReason;
    return false;
  }
  reason = WriteFailure(stream, codecErrors);
  return false;
}

bool SaveBytesToStream(const std::vector<std::uint8_t>& bytes, DescriptorStream& stream, std::string& reason) {
  if (!stream.IsOpen()) {
    reason = "the written file could not be opened again";
    return false;
  }
  auto* data = const_cast<std::uint8_t*>(bytes.data());
  const bool written = stream.IO()->write_proc(data, 1, unsigned(bytes.size()), stream.Handle()) == bytes.size();
  if (stream.Flush() && written) return true;
  reason = WriteFailure(stream, "");
  return false;
}
