// A picture coded as a JPEG by libjpeg, in bands of rows coded on several
// threads and joined by restart markers.
#ifndef ZEM_CLI_JPEG_WRITER_H
#define ZEM_CLI_JPEG_WRITER_H

#include "tiff/output_page.h"

#include <FreeImage.h>

#include <cstdint>
#include <string>
#include <vector>

// The largest side a JPEG stores, in pixels.
constexpr unsigned kLargestJpegSide = 65500;

// Codes `page` (an 8- or 24-bit bitmap, or a turn of one made a band at a
// time, each band's rows made by the thread that codes it, so that the
// turned picture is never held whole) as the image library's writer codes
// it: an 8-bit grey ramp as grey, an inverted one as its entries' levels,
// any other palette as its entries' colours; baseline, the standard tables
// at `quality` (1 to 100), the standard Huffman tables, the accurate
// integer DCT, colour subsampled 4:2:0 (grey as one component). The rows go in bands of whole block rows,
// of a height that the width alone sets (at most 256 rows), each coded on
// its own, `threads` at a time, and joined with a restart marker between
// bands: the same bytes for any thread count, and the same pixels as one
// coding of the whole picture. `markers`, whole APPn and comment segments,
// go after the start of image (no JFIF segment is made here). False with
// `why` set when memory runs out or a band's rows cannot be made.
bool CodeJpeg(const OutputPage& page, int quality, int threads, const std::vector<std::uint8_t>& markers,
              std::vector<std::uint8_t>& file, std::string& why);

#endif
