// The format the result is written in, and whether it can hold the picture.
#ifndef ZEM_CLI_OUTPUT_FORMAT_H
#define ZEM_CLI_OUTPUT_FORMAT_H

#include <FreeImage.h>

#include <string>

// The format for the output `name`: what the library gives its extension,
// or TIFF for standard output. False, with `reason` saying what to use
// instead, when the name maps to no format or the format cannot be written.
bool ChooseOutputFormat(const char* name, bool standardOutput, FREE_IMAGE_FORMAT& fif, std::string& reason);

// True when `fif` can store `picture`'s depth and sample type; otherwise
// false, with `reason` naming formats that can.
bool CanStore(FREE_IMAGE_FORMAT fif, FIBITMAP* picture, std::string& reason);

#endif
