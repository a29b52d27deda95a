// What the image library's TIFF reader gives a page besides its pixels,
// taken from its reading of the page's header alone.
#ifndef ZEM_CLI_LIBRARY_HEADER_H
#define ZEM_CLI_LIBRARY_HEADER_H

#include "tiff/tiff_bytes.h"

#include <FreeImage.h>

#include <cstdint>

// Reads the header of the page whose directory is at `directory` (0: the
// first) with the image library, and gives `picture` what the library
// would: palette, transparency, background colour, resolution, colour
// profile and every metadata model. False, with `picture` unchanged, when
// the library cannot read the header or would make a picture of another
// type, depth or size. The library's messages go where its messages go.
bool TakeLibraryHeader(TiffBytes bytes, std::uint64_t directory, FIBITMAP* picture);

// Gives `picture` what the library's reading of a header alone, `header`,
// holds besides pixels, as above; false, with `picture` unchanged, when
// `header` is of another type, depth, size or number of colours.
bool TakeHeader(FIBITMAP* header, FIBITMAP* picture);

#endif
