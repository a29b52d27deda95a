// A camera picture's EXIF orientation, applied so that the picture is as
// the photographer saw it.
#ifndef ZEM_CLI_ORIENTATION_H
#define ZEM_CLI_ORIENTATION_H

#include "image/image.h"

#include <FreeImage.h>

// The picture's EXIF Orientation (the library's FIMD_EXIF_MAIN "Orientation"
// tag): 1 to 8, or 1 when there is none or its value is not one of those.
int CameraOrientation(FIBITMAP* image);

// Sets the picture's EXIF Orientation tag to `orientation`, in place of any
// it had.
void SetCameraOrientation(FIBITMAP* image, int orientation);

// `image` shown as orientation 2 to 8 says it is seen (the engine's
// ZEM_Orient), with its metadata, the orientation then set to 1 (nothing
// left to apply). A new image; none when memory runs out.
Image AsSeen(FIBITMAP* image, int orientation);

#endif
