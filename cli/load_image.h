// Loading the input picture.
#ifndef ZEM_CLI_LOAD_IMAGE_H
#define ZEM_CLI_LOAD_IMAGE_H

#include <FreeImage.h>

#include <string>

// Loads `path` in the format found from its content, or, when the content
// names none, from its name. Returns a new image owned by the caller, or
// nullptr when no readable format is found or the load fails.
FIBITMAP* LoadAnyImage(const char* path, int flags);

// Loads the input of a run. On failure returns nullptr and sets `reason` to
// one sentence that says what went wrong and, where it helps, what to do.
FIBITMAP* LoadInput(const char* path, std::string& reason);

#endif
