#include "job/load_image.h"

#include "job/format_from_name.h"
#include "job/library_messages.h"
#include "job/memory_shortfall.h"

#include <algorithm>

namespace {

// The format found from the content, or else from the name's extension.
FREE_IMAGE_FORMAT FindFormat(DescriptorStream& stream, const char* name) {
  FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromHandle(stream.IO(), stream.Handle(), 0);
  stream.Rewind();
  if (fif == FIF_UNKNOWN) fif = FormatFromName(name);
  return fif;
}

std::string Joined(const std::string& first, const std::string& second) {
  if (first.empty()) return second;
  return second.empty() ? first : first + "; " + second;
}

std::string FormatName(FREE_IMAGE_FORMAT fif) {
  const char* name = FreeImage_GetFormatFromFIF(fif);
  return name ? name : "an unnamed format";
}

// The format of the picture in `stream` when the library can read it;
// otherwise FIF_UNKNOWN, with `reason` set.
FREE_IMAGE_FORMAT ReadableFormat(DescriptorStream& stream, const char* name, std::string& reason) {
  const FREE_IMAGE_FORMAT fif = FindFormat(stream, name);
  if (fif == FIF_UNKNOWN) {
    reason = "not an image format that can be read (try PNG, TIFF, BMP, JPEG or GIF)";
  } else if (!FreeImage_FIFSupportsReading(fif)) {
    reason = "looks like " + FormatName(fif) + ", which cannot be read; convert it to PNG or TIFF";
    return FIF_UNKNOWN;
  }
  return fif;
}

// Reads the header alone, quietly (the full load repeats its messages), and
// notes what it declares in `progress`.
void DeclareHeader(FREE_IMAGE_FORMAT fif, DescriptorStream& stream, Progress& progress) {
  if (!FreeImage_FIFSupportsNoPixels(fif)) return;
  {
    QuietLibrary quiet;
    const Image header(FreeImage_LoadFromHandle(fif, stream.IO(), stream.Handle(), FIF_LOAD_NOPIXELS));
    if (header) {
      DeclaredPicture& picture = progress.picture;
      picture.width = FreeImage_GetWidth(header.get());
      picture.height = FreeImage_GetHeight(header.get());
      picture.bpp = FreeImage_GetBPP(header.get());
      picture.bytes = std::uint64_t(FreeImage_GetPitch(header.get())) * picture.height;
      progress.declared = true;
    }
  }
  stream.Rewind();
}

// Why a picture whose header was read could not be decoded: the memory it
// needs when that is more than the run may use, or the decoder's words.
std::string DecodeFailure(FREE_IMAGE_FORMAT fif, const Progress& progress, const std::string& codecErrors) {
  std::string reason = progress.declared ? MemoryShortfall(progress.picture, progress.memoryLimit) : "";
  if (reason.empty()) {
    reason = "could not be decoded as " + FormatName(fif) + "; the file may be truncated or damaged";
    if (!codecErrors.empty()) reason += " (" + codecErrors + ")";
  }
  return reason;
}

}  // namespace

Image LoadInput(DescriptorStream& stream, const char* name, Progress& progress, std::string& reason,
                std::string& warning) {
  const FREE_IMAGE_FORMAT fif = ReadableFormat(stream, name, reason);
  if (fif == FIF_UNKNOWN) return nullptr;
  DeclareHeader(fif, stream, progress);

  TakeCodecErrors();
  TakeLibraryMessages();
  Image image(FreeImage_LoadFromHandle(fif, stream.IO(), stream.Handle(), 0));
  const std::string codecErrors = TakeCodecErrors();
  const std::string libraryMessages = TakeLibraryMessages();
  if (!image) {
    reason = DecodeFailure(fif, progress, codecErrors);
    return nullptr;
  }
  // What the decoders said of a picture they still gave: it may be
  // incomplete, which the user should know. The BMP reader takes whatever
  // rows the file holds without a word.
  warning = Joined(codecErrors, libraryMessages);
  if (fif == FIF_BMP && stream.ReadPastEnd()) {
    warning = Joined(warning, "the file is shorter than the pixel data its header declares, so part of the picture is missing");
  }
  return image;
}

int FrameCountOf(DescriptorStream& stream, const char* name, FREE_IMAGE_FORMAT& fif) {
  fif = FindFormat(stream, name);
  if (fif != FIF_TIFF && fif != FIF_GIF && fif != FIF_ICO) return 1;
  int count = 1;
  {
    QuietLibrary quiet;
    const MultiPage book(FreeImage_OpenMultiBitmapFromHandle(fif, stream.IO(), stream.Handle(), 0));
    if (book) count = std::max(1, FreeImage_GetPageCount(book.get()));
  }
  stream.Rewind();
  return count;
}

bool LoadPages(DescriptorStream& stream, Pages& pages, std::string& reason, std::string& warning) {
  TakeCodecErrors();
  TakeLibraryMessages();
  MultiPage book(FreeImage_OpenMultiBitmapFromHandle(FIF_TIFF, stream.IO(), stream.Handle(), 0));
  const int count = book ? FreeImage_GetPageCount(book.get()) : 0;
  for (int i = 0; i < count; ++i) {
    FIBITMAP* page = FreeImage_LockPage(book.get(), i);
    Image copy(page ? FreeImage_Clone(page) : nullptr);
    if (page) FreeImage_UnlockPage(book.get(), page, FALSE);
    if (!copy) {
      reason = "page " + std::to_string(i + 1) + " of " + std::to_string(count) +
               " could not be decoded; the file may be truncated or damaged";
      const std::string codecErrors = TakeCodecErrors();
      if (!codecErrors.empty()) reason += " (" + codecErrors + ")";
      break;
    }
    pages.push_back(std::move(copy));
  }
  const bool opened = book != nullptr;
  book.reset();  // before the codec's words are taken: closing may add some
  if (!opened) reason = "could not be decoded as a multi-page TIFF; the file may be truncated or damaged";
  warning = Joined(TakeCodecErrors(), TakeLibraryMessages());
  return opened && int(pages.size()) == count;
}
