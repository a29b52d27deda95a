// What a GIF's frames declare, checked before the image library decodes
// them: its decoder writes a frame larger than the logical screen past the
// screen it allocates, and fails on a frame of no pixels where it would
// otherwise show the frame before.
#ifndef ZEM_CLI_GIF_CHECK_H
#define ZEM_CLI_GIF_CHECK_H

#include "files/descriptor_stream.h"

#include <string>

// True when every frame of the GIF in `stream` has pixels and lies within
// its logical screen; otherwise false, with `reason` naming the first
// frame that does not. What comes after a block that cannot be read (a
// file cut short or damaged) is left to the decoder. The stream is
// rewound.
bool GifFramesFitTheScreen(DescriptorStream& stream, std::string& reason);

#endif
