#include "job/load_image.h"

#include "job/format_from_name.h"
#include "job/icon_check.h"
#include "job/library_messages.h"
#include "job/load_jpeg.h"
#include "job/memory_shortfall.h"
#include "job/png_input.h"
#include "job/tiff_input.h"
#include "job/tiff_pages.h"
#include "job/tiff_tags.h"
#include "tiff/tiff_samples.h"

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
      progress.declaredPixels = std::uint64_t(picture.width) * picture.height;
      progress.declared = true;
    }
  }
  stream.Rewind();
}

// The library reads an 8-bit TIFF without a SamplesPerPixel tag as if its
// pixels were followed by alpha, and makes a transparency table of them.
// A page of one sample and no ExtraSamples has no transparency at all.
// `pages` are borrowed (see Borrowed).
void DropFalseTransparency(DescriptorStream& stream, const std::vector<FIBITMAP*>& pages) {
  stream.Rewind();
  const std::vector<bool> oneSample = OneSamplePages({stream.IO(), stream.Handle()});
  stream.Rewind();
  for (std::size_t i = 0; i < pages.size() && i < oneSample.size(); ++i) {
    if (oneSample[i] && FreeImage_GetTransparencyCount(pages[i]) > 0) {
      FreeImage_SetTransparencyTable(pages[i], nullptr, 0);
    }
  }
}

// The reason for a sound TIFF page of a kind the library does not decode.
std::string UnreadableKind(const std::string& kind) {
  return "holds " + kind + ", which the image library cannot read; convert it to 8 or 16-bit samples first";
}

// Why a picture whose header was read could not be decoded: the memory it
// needs when that is more than the run may use, a sound TIFF of a kind the
// library does not decode, or the decoder's words.
std::string DecodeFailure(FREE_IMAGE_FORMAT fif, DescriptorStream& stream, const Progress& progress,
                          const std::string& codecErrors) {
  std::string reason = progress.declared ? MemoryShortfall(progress.picture, progress.memoryLimit) : "";
  const std::string kind = reason.empty() && fif == FIF_TIFF ? SoundPageKind(stream, 0) : "";
  if (!kind.empty()) reason = UnreadableKind(kind);
  if (reason.empty()) {
    reason = "could not be decoded as " + FormatName(fif) + "; the file may be truncated or damaged";
    if (!codecErrors.empty()) reason += " (" + codecErrors + ")";
  }
  return reason;
}

}  // namespace

Image LoadInput(DescriptorStream& stream, const char* name, Progress& progress, std::string& reason,
                std::string& warning, int threads) {
  const FREE_IMAGE_FORMAT fif = ReadableFormat(stream, name, reason);
  if (fif == FIF_UNKNOWN) return nullptr;
  if (fif == FIF_ICO && !IconDeclaresABitmapDepth(stream, reason)) return nullptr;
  // A JPEG's header is read by the program before the library sees it.
  if (fif != FIF_JPEG) DeclareHeader(fif, stream, progress);

  TakeCodecErrors();
  TakeLibraryMessages();
  const auto byLibrary = [&] { return FreeImage_LoadFromHandle(fif, stream.IO(), stream.Handle(), 0); };
  std::string jpegError, jpegWarning;
  Image image = fif == FIF_TIFF   ? LoadTiffInput(stream, 0, threads, byLibrary)
                : fif == FIF_JPEG ? LoadJpeg(stream, progress, jpegError, jpegWarning)
                : fif == FIF_PNG  ? LoadPngInput(stream, threads, byLibrary)
                                  : Image(byLibrary());
  const std::string codecErrors = Joined(TakeCodecErrors(), jpegError);
  const std::string libraryMessages = TakeLibraryMessages();
  if (!image) {
    reason = DecodeFailure(fif, stream, progress, codecErrors);
    return nullptr;
  }
  // What the decoders said of a picture they still gave: it may be
  // incomplete, which the user should know. The BMP reader takes whatever
  // rows the file holds without a word.
  if (fif == FIF_TIFF) DropFalseTransparency(stream, {image.get()});
  warning = Joined(jpegWarning, Joined(codecErrors, libraryMessages));
  if (fif == FIF_BMP && stream.ReadPastEnd()) {
    warning = Joined(warning,
                     "the file is shorter than the pixel data its header declares, so part of the picture is missing");
  }
  return image;
}

int FrameCountOf(DescriptorStream& stream, const char* name, FREE_IMAGE_FORMAT& fif) {
  fif = FindFormat(stream, name);
  if (fif == FIF_TIFF) {
    // Every page the chain of directories holds, readable or not.
    TiffPages list;
    const int count = ListTiffPages(stream, list) ? std::max(1, list.chained) : 1;
    TakeCodecErrors();
    return count;
  }
  if (fif != FIF_GIF && fif != FIF_ICO) return 1;
  int count = 1;
  {
    QuietLibrary quiet;
    const MultiPage book(FreeImage_OpenMultiBitmapFromHandle(fif, stream.IO(), stream.Handle(), 0));
    if (book) count = std::max(1, FreeImage_GetPageCount(book.get()));
  }
  stream.Rewind();
  return count;
}

namespace {

std::string PageName(std::size_t index, int count) {
  return "page " + std::to_string(index + 1) + " of " + std::to_string(count);
}

// Why page `index` of `list`, whose directory was read, could not be
// decoded: the memory it needs, a kind the library does not decode, or the
// decoder's words.
std::string PageFailure(DescriptorStream& stream, const TiffPages& list, std::size_t index, const Progress& progress,
                        const std::string& codecErrors) {
  const std::string shortfall = MemoryShortfall(progress.picture, progress.memoryLimit);
  if (!shortfall.empty()) return PageName(index, list.chained) + ": " + shortfall;
  const std::string kind = SoundPageKind(stream, int(index));
  if (!kind.empty()) return PageName(index, list.chained) + " " + UnreadableKind(kind);
  std::string reason = PageName(index, list.chained) +
                       " could not be decoded, so nothing is written; the file may be "
                       "truncated or damaged";
  if (!codecErrors.empty()) reason += " (" + codecErrors + ")";
  return reason;
}

// A multi-page TIFF: its chain of directories walked once, each page then
// read as a file of its own.
bool LoadTiffPages(DescriptorStream& stream, Pages& pages, Progress& progress, std::string& reason,
                   std::string& warning, int threads) {
  TakeCodecErrors();
  TakeLibraryMessages();
  TiffPages list;
  if (!ListTiffPages(stream, list)) {
    reason = "could not be decoded as a multi-page TIFF; the file may be truncated or damaged";
    const std::string codecErrors = TakeCodecErrors();
    if (!codecErrors.empty()) reason += " (" + codecErrors + ")";
    return false;
  }
  std::uint64_t pixels = 0;
  for (const TiffPage& page : list.pages) pixels += std::uint64_t(page.picture.width) * page.picture.height;
  progress.declaredPixels = pixels;
  progress.pages = unsigned(list.chained);
  const std::string listing = TakeCodecErrors();
  if (int(list.pages.size()) < list.chained) {
    reason = PageName(list.pages.size(), list.chained) +
             " cannot be read, so nothing is written; the file may be "
             "truncated or damaged";
    if (!listing.empty()) reason += " (" + listing + ")";
    return false;
  }
  std::vector<std::string> said;
  for (std::size_t i = 0; i < list.pages.size(); ++i) {
    progress.picture = list.pages[i].picture;
    progress.declared = true;
    Image page = LoadTiffPage(stream, list, list.pages[i], threads);
    const std::string codecErrors = TakeCodecErrors();
    if (!page) {
      reason = PageFailure(stream, list, i, progress, codecErrors);
      return false;
    }
    pages.push_back(std::move(page));
    if (!codecErrors.empty() && said.size() < 3) said.push_back("page " + std::to_string(i + 1) + ": " + codecErrors);
  }
  DropFalseTransparency(stream, Borrowed(pages));
  for (const std::string& one : said) warning = Joined(warning, one);
  warning = Joined(warning, TakeLibraryMessages());
  return true;
}

// The frames of a GIF or the pictures of an icon file, through the
// library's multi-page reader.
bool LoadBookPages(DescriptorStream& stream, FREE_IMAGE_FORMAT fif, bool composed, Pages& pages, std::string& reason,
                   std::string& warning) {
  TakeCodecErrors();
  TakeLibraryMessages();
  const int flags = fif == FIF_GIF && composed ? GIF_PLAYBACK : 0;
  MultiPage book(FreeImage_OpenMultiBitmapFromHandle(fif, stream.IO(), stream.Handle(), flags));
  const int count = book ? FreeImage_GetPageCount(book.get()) : 0;
  for (int i = 0; i < count; ++i) {
    FIBITMAP* page = FreeImage_LockPage(book.get(), i);
    Image copy(page ? FreeImage_Clone(page) : nullptr);
    if (page) FreeImage_UnlockPage(book.get(), page, FALSE);
    if (!copy) {
      const std::string codecErrors = TakeCodecErrors();
      reason = PageName(std::size_t(i), count) +
               " could not be decoded, so nothing is written; the file may be "
               "truncated or damaged";
      if (!codecErrors.empty()) reason += " (" + codecErrors + ")";
      break;
    }
    pages.push_back(std::move(copy));
  }
  const bool opened = book != nullptr;
  book.reset();  // before the codec's words are taken: closing may add some
  if (!opened)
    reason = "could not be decoded as a multi-page " + FormatName(fif) + "; the file may be truncated or damaged";
  warning = Joined(TakeCodecErrors(), TakeLibraryMessages());
  return opened && int(pages.size()) == count;
}

}  // namespace

bool LoadPages(DescriptorStream& stream, FREE_IMAGE_FORMAT fif, bool composed, Pages& pages, Progress& progress,
               std::string& reason, std::string& warning, int threads) {
  if (fif == FIF_TIFF) return LoadTiffPages(stream, pages, progress, reason, warning, threads);
  return LoadBookPages(stream, fif, composed, pages, reason, warning);
}
