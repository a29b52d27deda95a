// The program's own TIFF reader: a page decoded on several threads, each
// with its own libtiff handle over the same bytes, each strip or row of
// tiles put straight into the picture by the thread that decodes it. It
// gives the picture the image library's reader gives, for the kinds of page
// it takes (see tiff_read_plan.h); for any other it gives none, and the
// library reads the page.
#ifndef ZEM_CLI_TIFF_READER_H
#define ZEM_CLI_TIFF_READER_H

#include "image/image.h"
#include "tiff/exact_resolution.h"
#include "tiff/tiff_bytes.h"

#include <FreeImage.h>

#include <cstdint>
#include <functional>

// Reads the page whose directory is at `directory` (0: the file's first)
// on `threads` threads (1: on the calling thread alone). None when the page
// is not of a kind this reader takes, when any strip or tile of it cannot
// be decoded without an error, or when memory runs out; the image library
// should then read it, as it would have. `resolution` is set from the
// page's tags whenever they can be read. `decoded`, when given, is told on
// the calling thread, as it grows, about how many of the file's bytes the
// strips or tiles decoded so far take.
Image ReadTiffPage(TiffBytes bytes, std::uint64_t directory, int threads, StoredResolution& resolution,
                   const std::function<void(std::uint64_t)>& decoded = nullptr);

#endif
