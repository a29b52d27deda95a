// A TIFF page read by the program's own reader where it takes the page's
// kind, otherwise by the image library's; either way with the resolution
// its tags store kept beside it (see tiff/exact_resolution.h).
#ifndef ZEM_CLI_TIFF_INPUT_H
#define ZEM_CLI_TIFF_INPUT_H

#include "files/descriptor_stream.h"
#include "image/image.h"

#include <FreeImage.h>

#include <cstdint>
#include <functional>

// Reads the page of the TIFF in `stream` whose directory is at `directory`
// (0: the first) on `threads` threads; when the program's reader does not
// take it, or cannot decode it without an error, returns what
// `byLibrary` gives. The stream is rewound.
Image LoadTiffInput(DescriptorStream& stream, std::uint64_t directory, int threads,
                    const std::function<FIBITMAP*()>& byLibrary);

#endif
