// The program's own PNG reader: the rows inflated and unfiltered by libpng
// on the calling thread while a second thread makes the picture (the
// library clears it, which touches all its memory) and moves the rows into
// it, and a third checks the chunks' checksums. It gives the picture the
// image library's reader gives, taking from the library's reading of the
// header alone everything but the pixels; a file of any other kind, or one
// that libpng finds fault with, it leaves to the library.
#ifndef ZEM_CLI_PNG_READER_H
#define ZEM_CLI_PNG_READER_H

#include "image/image.h"

#include <FreeImage.h>

#include <cstdint>
#include <functional>

struct PngBytes {
  const std::uint8_t* data = nullptr;
  std::uint64_t size = 0;
};

// The image library's reading of the header of the PNG in `bytes` alone
// (FIF_LOAD_NOPIXELS): none when it cannot read it. Its messages go where
// the library's messages go.
Image PngLibraryHeader(PngBytes bytes);

// Reads the PNG in `bytes`, whose header the library read as `header`,
// on `threads` threads (1: the calling thread alone; more than 3 are not
// used). None when the library would make the picture of another type or
// depth than this reader, when libpng reports any error or warning, when a
// chunk the library reads follows the image data, or when memory runs out;
// the library should then read the file, as it would have. Any chunk whose
// checksum is wrong gives none. `decoded`, when given, is told on the
// calling thread, as it grows, how many of the file's bytes have been read.
Image ReadPng(PngBytes bytes, FIBITMAP* header, int threads,
              const std::function<void(std::uint64_t)>& decoded = nullptr);

#endif
