#include "rotation_failure.h"

#include <cmath>

std::string ExplainRotationFailure(FIBITMAP* image, double angle) {
  const unsigned bpp = FreeImage_GetBPP(image);
  if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) {
    return std::to_string(bpp) +
           "-bit pictures cannot be rotated (1, 8, 24 and 32 bits per pixel can); "
           "convert it to one of those depths first";
  }
  if (FreeImage_GetImageType(image) != FIT_BITMAP && std::fmod(angle, 90.0) != 0) {
    return "pictures of non-byte samples (float or 32-bit integer) can only be turned "
           "by multiples of 90 degrees";
  }
  return "the rotated " + std::to_string(FreeImage_GetWidth(image)) + " x " +
         std::to_string(FreeImage_GetHeight(image)) +
         " picture does not fit in memory at this angle; try a smaller picture";
}
