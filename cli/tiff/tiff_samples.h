// What a TIFF's own tags say of its samples, where the image library's
// reading of them cannot be trusted.
#ifndef ZEM_CLI_TIFF_SAMPLES_H
#define ZEM_CLI_TIFF_SAMPLES_H

#include "files/tiff_handle.h"

#include <vector>

// For each directory of the TIFF in `file`, in order: true when it has one
// sample per pixel (written, or by default) and no ExtraSamples, so that
// its pixels carry no alpha. Empty when the file cannot be read as a TIFF.
// Reads from wherever `file` stands; the caller puts it back.
std::vector<bool> OneSamplePages(LibraryFile file);

#endif
