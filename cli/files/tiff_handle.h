// libtiff handles over the image library's I/O callbacks (a FreeImageIO and
// its fi_handle: a DescriptorStream, or whatever the library hands a
// plug-in) and over bytes in memory, to read or to write. Each handle
// reports libtiff's errors to a TiffErrors of its own, never to libtiff's
// process-wide handlers, so that handles used on several threads at once
// keep their messages apart; warnings are dropped.
//
// A handle keeps pointers to its file and its TiffErrors: both must outlive
// it (TIFFClose may still report errors). Handles over one LibraryFile
// share its position, so at most one of them may be used at a time; a
// MemoryFile likewise serves one handle.
#ifndef ZEM_CLI_TIFF_HANDLE_H
#define ZEM_CLI_TIFF_HANDLE_H

#include <FreeImage.h>
#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What libtiff said about one handle. By default its errors are joined in
// `text` by "; ", each after the name of the libtiff routine that made it;
// a caller that gathers them elsewhere overrides Note.
class TiffErrors {
 public:
  virtual ~TiffErrors() = default;
  // One error: `module` (null or empty when libtiff names none) and the
  // message, already formatted.
  virtual void Note(const char* module, const char* message);

  std::string text;
};

// A file the image library's `io` reads or writes through `handle`.
struct LibraryFile {
  FreeImageIO* io;
  fi_handle handle;
};

// A file in memory: read from `position`, or grown by writes.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  std::uint64_t position = 0;
};

// Opens a TIFF in `file`, from where it stands, with libtiff's `mode`: "r"
// to read (add "m" to keep libtiff from asking for a mapping), "w" to write
// a new TIFF, "w8" a new BigTIFF. libtiff names the handle "input" when it
// reads and "output" when it writes, in its messages. Null when libtiff
// cannot open it, with the reason in `errors`.
TIFF* OpenTiff(LibraryFile& file, const char* mode, TiffErrors& errors);

// The same over `file` in memory; libtiff names it "memory".
TIFF* OpenTiff(MemoryFile& file, const char* mode, TiffErrors& errors);

// Closes a handle with TIFFClose, which writes a writing handle's last
// directory.
struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using OwnedTiff = std::unique_ptr<TIFF, TiffCloser>;

#endif
