// A JPEG result written by the program's own writer.
#ifndef ZEM_CLI_JPEG_OUTPUT_H
#define ZEM_CLI_JPEG_OUTPUT_H

#include "tiff/output_page.h"

#include <FreeImage.h>

#include <cstdint>
#include <string>
#include <vector>

// The APPn and comment segments that the image library's JPEG writer
// writes for `picture` (JFIF density, EXIF, colour profile, XMP, comments,
// IPTC): what it writes of a picture of one block with the same metadata,
// resolution and profile, taken up to its first table. Empty when the
// writer refuses it.
std::vector<std::uint8_t> LibraryMarkers(FIBITMAP* picture, int quality);

// `page` (see CodeJpeg) coded as a JPEG at `quality` on `threads` threads,
// with the library's markers for its picture; false with `reason` set when
// it cannot be.
bool CodedJpeg(const OutputPage& page, int quality, int threads, std::vector<std::uint8_t>& file, std::string& reason);

#endif
