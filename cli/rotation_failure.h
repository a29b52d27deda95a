// Why the engine gave no image.
#ifndef ZEM_CLI_ROTATION_FAILURE_H
#define ZEM_CLI_ROTATION_FAILURE_H

#include <FreeImage.h>

#include <string>

// The engine reports a failure only as a missing image; this asks it why
// (ZEM_RotationPathFor) and says so in words for `image` turned by `angle`
// degrees: its type or depth, its size, or memory.
std::string ExplainRotationFailure(FIBITMAP* image, double angle);

#endif
