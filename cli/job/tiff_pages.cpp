/*
 * Walks a TIFF's chain of directories once, noting where each page's directory lies and what it
 * declares, so that a page can later be loaded without walking the chain again. ListTiffPages also
 * keeps the file's header, from which LoadTiffPage's fallback builds a PageView that shows the
 * library the wanted page as the first. A list therefore fits only the file it was made from.
 */
#include "job/tiff_pages.h"

#include "files/tiff_handle.h"
#include "job/library_messages.h"
#include "job/tiff_input.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>

namespace {

DeclaredPicture DeclaredBy(TIFF* tiff) {
  std::uint32_t width = 0, height = 0;
  std::uint16_t bits = 1, samples = 1;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  DeclaredPicture picture;
  picture.width = width;
  picture.height = height;
  picture.bpp = unsigned(bits) * samples;
  // Rows are padded to 32 bits: 301 pixels of 24 bits are 7224 bits, which round up to 226 words
  // or 904 bytes. The sum is done in 64 bits because a declared width can be large enough to
  // overflow 32.
  const std::uint64_t pitch = (std::uint64_t(width) * picture.bpp + 31) / 32 * 4;
  picture.bytes = pitch * height;
  return picture;
}

bool ReadHeader(DescriptorStream& stream, TiffPages& list) {
  FreeImageIO* io = stream.IO();
  if (!stream.Rewind()) return false;
  const unsigned got = io->read_proc(list.header, 1, sizeof list.header, stream.Handle());
  // BigTIFF has version 43 where a classic TIFF has 42, in byte 2 when little-endian and byte 3
  // when big-endian.
  const bool big = got >= 4 && (list.header[2] == 43 || list.header[3] == 43);
  list.headerBytes = big ? 16 : 8;
  return got >= list.headerBytes;
}

// A page's directory made the first: the file's header with the offset of
// its first directory replaced, and every other byte the file's own.
class PageView {
 public:
  PageView(DescriptorStream& stream, const TiffPages& list, std::uint64_t offset) : stream_(stream) {
    std::memcpy(header_, list.header, sizeof header_);
    bytes_ = list.headerBytes;
    const bool bigEndian = header_[0] == 'M';
    // A classic header holds a 4-byte offset at byte 4, a BigTIFF an 8-byte one at byte 8, in the
    // file's byte order. Offset 0x1234 in a classic file is written 00 00 12 34 after "MM" and 34
    // 12 00 00 after "II".
    const unsigned at = bytes_ == 16 ? 8 : 4, width = bytes_ == 16 ? 8 : 4;
    for (unsigned k = 0; k < width; ++k) {
      const unsigned shift = 8 * (bigEndian ? width - 1 - k : k);
      header_[at + k] = (unsigned char)(shift < 64 ? offset >> shift : 0);
    }
  }
  FreeImageIO* IO() {
    static FreeImageIO io = {Read, nullptr, Seek, Tell};
    return &io;
  }
  fi_handle Handle() { return this; }

 private:
  static unsigned Read(void* buffer, unsigned size, unsigned count, fi_handle handle) {
    auto* view = static_cast<PageView*>(handle);
    if (size == 0) return 0;
    const std::uint64_t wanted = std::uint64_t(size) * count;
    std::uint64_t got = 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    // A read may cross the end of the header: 12 bytes from position 4 of an 8-byte header take 4
    // from the changed copy and 8 from the stream.
    if (view->position_ < long(view->bytes_)) {
      got = std::min<std::uint64_t>(wanted, std::uint64_t(view->bytes_ - view->position_));
      std::memcpy(bytes, view->header_ + view->position_, got);
    }
    if (got < wanted) {
      FreeImageIO* io = view->stream_.IO();
      fi_handle base = view->stream_.Handle();
      // The view keeps its own position, so the stream is moved to match before each read from it.
      if (io->seek_proc(base, view->position_ + long(got), SEEK_SET) == 0) {
        got += io->read_proc(bytes + got, 1, unsigned(wanted - got), base);
      }
    }
    view->position_ += long(got);
    return unsigned(got / size);
  }
  static int Seek(fi_handle handle, long offset, int origin) {
    auto* view = static_cast<PageView*>(handle);
    FreeImageIO* io = view->stream_.IO();
    long to = offset;
    if (origin == SEEK_CUR) to += view->position_;
    if (origin == SEEK_END) {
      // The stream is asked where the end lies; moving it does no harm, since Read seeks again.
      if (io->seek_proc(view->stream_.Handle(), offset, SEEK_END) != 0) return -1;
      to = io->tell_proc(view->stream_.Handle());
    }
    if (to < 0) return -1;
    view->position_ = to;
    return 0;
  }
  static long Tell(fi_handle handle) { return static_cast<PageView*>(handle)->position_; }

  DescriptorStream& stream_;
  unsigned char header_[16];
  unsigned bytes_ = 8;
  long position_ = 0;
};

}  // namespace

bool ListTiffPages(DescriptorStream& stream, TiffPages& list) {
  list = TiffPages();
  if (!ReadHeader(stream, list)) return false;
  stream.Rewind();
  // The handle is declared after `file` and `errors`, so it is closed before they are destroyed.
  LibraryFile file{stream.IO(), stream.Handle()};
  GatheredCodecErrors errors;
  const OwnedTiff owned(OpenTiff(file, "rm", errors));
  TIFF* tiff = owned.get();
  if (!tiff) {
    stream.Rewind();
    return false;
  }
  // This count follows the links without reading each directory's tags, so it can exceed the
  // number of pages the loop manages to read.
  list.chained = int(TIFFNumberOfDirectories(tiff));
  for (;;) {
    // Opening the file has already read the first directory, so a page is recorded before moving
    // to the next.
    list.pages.push_back({TIFFCurrentDirOffset(tiff), DeclaredBy(tiff)});
    if (TIFFLastDirectory(tiff)) break;
    if (!TIFFReadDirectory(tiff)) {
      // The chain names a next page that cannot be read.
      list.chained = std::max(list.chained, int(list.pages.size()) + 1);
      break;
    }
  }
  list.chained = std::max(list.chained, int(list.pages.size()));
  stream.Rewind();
  return true;
}

Image LoadTiffPage(DescriptorStream& stream, const TiffPages& list, const TiffPage& page, int threads) {
  // The view is built only if the fallback runs, and lives just for that load.
  return LoadTiffInput(stream, page.offset, threads, [&] {
    PageView view(stream, list, page.offset);
    return FreeImage_LoadFromHandle(FIF_TIFF, view.IO(), view.Handle(), 0);
  });
}
