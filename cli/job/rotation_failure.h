// Why the engine gave no image.
#ifndef ZEM_CLI_ROTATION_FAILURE_H
#define ZEM_CLI_ROTATION_FAILURE_H

#include <FreeImage.h>

#include <string>

#include "zem_rotate.h"

// The engine reports a failure only as a missing image; this asks it why
// (ZEM_RotationPathOnBackground, ZEM_RotationBytesWith) and says so in words
// for `image` turned by `angle` degrees with `options`: its type or depth,
// its size, its palette, or memory.
std::string ExplainRotationFailure(FIBITMAP* image, double angle, const ZEM_RotateOptions& options);

#endif
