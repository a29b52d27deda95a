// What an icon file's first picture declares, checked before the image
// library decodes it: its icon decoder writes past the image it allocates
// for a bitmap whose bit count is not one that bitmaps have, so that what
// the run does next depends on whatever memory it overwrote.
#ifndef ZEM_CLI_ICON_CHECK_H
#define ZEM_CLI_ICON_CHECK_H

#include "files/descriptor_stream.h"

#include <string>

// True when the first picture of the icon file in `stream` is a PNG, or a
// bitmap of 1, 4, 8, 16, 24 or 32 bits per pixel; otherwise false, with
// `reason` set. A file too short to tell is left to the decoder. The stream
// is rewound.
bool IconDeclaresABitmapDepth(DescriptorStream& stream, std::string& reason);

#endif
