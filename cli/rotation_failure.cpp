#include "rotation_failure.h"

#include "zem_rotate.h"

std::string ExplainRotationFailure(FIBITMAP* image, double angle) {
  const std::string size = std::to_string(FreeImage_GetWidth(image)) + " x " + std::to_string(FreeImage_GetHeight(image));
  switch (ZEM_RotationPathFor(image, angle)) {
    case ZEM_REFUSE_TYPE:
      if (FreeImage_GetImageType(image) == FIT_BITMAP) {
        return std::to_string(FreeImage_GetBPP(image)) +
               "-bit pictures cannot be rotated (1, 8, 24 and 32-bit bitmaps can, and 16-bit, "
               "32-bit integer and floating-point samples); convert it to 24 bits first";
      }
      return "pictures of this sample type cannot be rotated; convert it to 24 or 48-bit colour first";
    case ZEM_REFUSE_NEEDS_SHEARS:
      return "pictures of complex samples can only be turned by multiples of 90 degrees";
    case ZEM_REFUSE_INFINITE:
      return "the angle is infinite; give a finite number of degrees";
    case ZEM_REFUSE_TOO_LARGE:
      return "the rotated " + size + " picture would be too large at this angle; try a smaller picture";
    default:
      return "the rotated " + size + " picture does not fit in memory at this angle; try a smaller picture";
  }
}
