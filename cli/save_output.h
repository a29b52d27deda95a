// Writing the result.
#ifndef ZEM_CLI_SAVE_OUTPUT_H
#define ZEM_CLI_SAVE_OUTPUT_H

#include <FreeImage.h>

#include <string>

// Saves `image` under `name` (a file in the current folder) in the format the
// library associates with that name. The picture is written to a temporary
// file beside it, flushed to disk, and only then renamed over `name`, so a
// failed save leaves an existing file untouched and no partial file behind.
// On failure returns false and sets `reason`.
bool SaveAtomically(FIBITMAP* image, const char* name, std::string& reason);

#endif
