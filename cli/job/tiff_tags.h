// What the TIFF codec itself reads of an input's pages, where the image
// library's reader says nothing: each page's Orientation tag, and what
// kind of page one is that the library could not decode.
#ifndef ZEM_CLI_TIFF_TAGS_H
#define ZEM_CLI_TIFF_TAGS_H

#include "files/descriptor_stream.h"

#include <FreeImage.h>

#include <string>
#include <vector>

// The Orientation tag (274) of every page of the TIFF in `stream`, in
// order: 1 to 8, or 1 where a page has none or another value. Empty when
// the codec cannot open the file. The stream is rewound.
std::vector<int> TiffOrientations(DescriptorStream& stream);

// Gives `image` the EXIF orientation `orientation` when it has none of its
// own, so that it is shown as the TIFF says.
void TakeTiffOrientation(FIBITMAP* image, int orientation);

// When page `page` (from 0) of the TIFF in `stream` is sound (the codec
// reads every strip or tile of it without an error), what kind of samples
// it holds, as "64-bit floating-point RGB samples"; "" otherwise. The
// stream is rewound.
std::string SoundPageKind(DescriptorStream& stream, int page);

#endif
