// Loading a JPEG input: the pixels decoded by the program, the rest as the
// image library reads it.
#ifndef ZEM_CLI_LOAD_JPEG_H
#define ZEM_CLI_LOAD_JPEG_H

#include "files/descriptor_stream.h"
#include "image/image.h"
#include "job/progress.h"

#include <cstdint>
#include <string>
#include <vector>

// Every byte of `stream`, from its start; the stream is left rewound.
std::vector<std::uint8_t> WholeFile(DescriptorStream& stream);

// The library's reading of the JPEG file `file`'s header alone (no pixels),
// quietly: its size, depth, metadata, resolution and colour profile. None
// when it cannot be read. `file` must have no unsound EXIF block left.
Image JpegHeaderPicture(std::vector<std::uint8_t>& file);

// Takes out of the JPEG file `file` every APP1 EXIF segment whose block
// cannot be read safely (see ExifBlockIsSound), which the library's reader
// must never see. "" when none was taken, else a sentence for a warning
// that names the first fault.
std::string DropUnsoundExif(std::vector<std::uint8_t>& file);

// Loads the JPEG file in `stream`: the file read whole, its unsound EXIF
// blocks dropped (saying so in `warning`), what the header declares put
// into `progress`; then the picture's metadata, resolution and colour
// profile as the library's reader gives them, and its pixels decoded by
// the program's decoder (grey into 8 bits, colour into 24), or by the
// library for other colours (CMYK, YCCK). What the decoders warned of
// goes through the library's message hook, as the library's own reader
// says it, and into `warning`. On failure returns no image and sets
// `codecError` to the decoder's words (possibly ""); the stream is left
// rewound.
Image LoadJpeg(DescriptorStream& stream, Progress& progress, std::string& codecError, std::string& warning);

#endif
