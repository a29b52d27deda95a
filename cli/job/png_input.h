// A PNG read by the program's own reader where it takes the file's kind,
// otherwise by the image library's.
#ifndef ZEM_CLI_PNG_INPUT_H
#define ZEM_CLI_PNG_INPUT_H

#include "files/descriptor_stream.h"
#include "image/image.h"

#include <FreeImage.h>

#include <functional>

// Reads the PNG in `stream` on `threads` threads; when the program's reader
// does not take it, or finds any fault in it, returns what `byLibrary`
// gives. The stream is rewound.
Image LoadPngInput(DescriptorStream& stream, int threads, const std::function<FIBITMAP*()>& byLibrary);

#endif
