#include "job/rotation_failure.h"

#include "options/option_table.h"

#include "zem_rotate.h"

#include <cstdint>

namespace {

// What the engine says a rotation needs besides the source, in MB rounded up.
std::uint64_t RotationMegabytes(FIBITMAP* image, double angle, const ZEM_RotateOptions& options) {
  const std::uint64_t mb = 1 << 20;
  return (ZEM_RotationBytesWith(image, angle, &options) + mb - 1) / mb;
}

}  // namespace

std::string ExplainRotationFailure(FIBITMAP* image, double angle, const ZEM_RotateOptions& options) {
  const std::string size = std::to_string(FreeImage_GetWidth(image)) + " x " + std::to_string(FreeImage_GetHeight(image));
  switch (ZEM_RotationPathOnBackground(image, angle, options.background)) {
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
    case ZEM_REFUSE_NO_CLEAR_ENTRY:
      return "its palette has no transparent entry for the corners of " + ShortOption(Option::kBackground) +
             " none; give a colour instead, or add " + LongOption(Option::kFullColour) +
             " to turn it in colour with transparency";
    case ZEM_REFUSE_TOO_LARGE:
      return "the rotated " + size + " picture would be too large at this angle; try a smaller picture";
    default:
      return "the rotated " + size + " picture needs about " + std::to_string(RotationMegabytes(image, angle, options)) +
             " MB of memory at this angle besides the picture itself, more than this run may use; try a smaller picture";
  }
}
