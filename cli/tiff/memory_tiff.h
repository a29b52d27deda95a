// libtiff handles over bytes in memory and over the image library's I/O
// callbacks, each with its own error list (libtiff's global handlers are
// not safe to call from several threads).
#ifndef ZEM_CLI_MEMORY_TIFF_H
#define ZEM_CLI_MEMORY_TIFF_H

#include <FreeImage.h>
#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

// What libtiff said about one handle: its errors, joined by "; ".
struct TiffErrors {
  std::string text;
};

// A growing file in memory.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  std::uint64_t position = 0;
};

// Opens `file` for writing a new TIFF ("w"). Errors go into `errors`.
TIFF* OpenMemoryTiff(MemoryFile& file, TiffErrors& errors);

// A file the image library's `io` reads or writes through `handle`,
// opened with `mode` ("r"; "w", or "w8" for BigTIFF). Errors go into
// `errors`.
struct LibraryFile {
  FreeImageIO* io;
  fi_handle handle;
};
TIFF* OpenLibraryTiff(LibraryFile& output, const char* mode, TiffErrors& errors);

#endif
