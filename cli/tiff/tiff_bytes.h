// A TIFF held in memory, seen as if one of its directories were its first:
// the file's header with the offset of its first directory replaced, and
// every other byte the file's own. Read by libtiff (a handle for each
// thread, each over a view of its own) and by the image library.
#ifndef ZEM_CLI_TIFF_BYTES_H
#define ZEM_CLI_TIFF_BYTES_H

#include "files/tiff_handle.h"

#include <FreeImage.h>
#include <tiffio.h>

#include <cstdint>
#include <string>

struct TiffBytes {
  const std::uint8_t* data = nullptr;
  std::uint64_t size = 0;
};

class TiffView {
 public:
  // `directory` is the offset of the directory to show first; 0 for the
  // file's own first.
  TiffView(TiffBytes bytes, std::uint64_t directory);
  TiffView(const TiffView&) = delete;
  TiffView& operator=(const TiffView&) = delete;

  // The image library's callbacks over the view, from its first byte.
  FreeImageIO* IO();
  fi_handle Handle() { return this; }

  std::uint64_t Read(void* buffer, std::uint64_t bytes);
  bool Seek(std::int64_t offset, int origin);
  std::uint64_t Position() const { return position_; }

 private:
  TiffBytes bytes_;
  unsigned char header_[16] = {};
  unsigned headerBytes_ = 0;
  std::uint64_t position_ = 0;
};

// libtiff reading a TiffView of its own, its errors kept apart from every
// other handle's (see files/tiff_handle.h).
class TiffReading {
 public:
  TiffReading(TiffBytes bytes, std::uint64_t directory);
  TiffReading(const TiffReading&) = delete;
  TiffReading& operator=(const TiffReading&) = delete;

  // Null when libtiff could not open the view or read its first directory.
  TIFF* Tiff() const { return tiff_.get(); }
  // What libtiff has said so far of this handle: its errors, joined by "; ".
  const std::string& Errors() const { return errors_.text; }

 private:
  TiffView view_;
  LibraryFile file_;
  TiffErrors errors_;
  OwnedTiff tiff_;  // closed before the view and the errors go
};

#endif
