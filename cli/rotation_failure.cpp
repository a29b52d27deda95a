/*
 * Works out from the picture and the angle alone why a rotation gave no image. The causes are
 * tried in order, depth first, then sample type, and whatever passes both is put down to memory.
 */
#include "rotation_failure.h"

#include <cmath>
#include <cstdint>

namespace {

// About what a rotation by `angle` needs besides the source: two images of
// the turned picture's size (see the engine's manual), in MB.
std::uint64_t RotationMegabytes(FIBITMAP* image, double angle) {
  // The turned size repeats every half turn, so 270 counts as 90; the absolute values below drop
  // the signs.
  const double radians = std::fmod(angle, 180.0) * M_PI / 180.0;
  const double c = std::fabs(std::cos(radians)), s = std::fabs(std::sin(radians));
  const double width = FreeImage_GetWidth(image), height = FreeImage_GetHeight(image);
  const double turnedPixels = (width * c + height * s + 1) * (width * s + height * c + 1);
  // For 1000 x 1000 at 24 bits and 90 degrees: 2 * 1001 * 1001 * 3 bytes is 5.73 MB, reported as
  // 6.
  return std::uint64_t(std::ceil(2 * turnedPixels * FreeImage_GetBPP(image) / 8 / (1 << 20)));
}

}  // namespace

std::string ExplainRotationFailure(FIBITMAP* image, double angle) {
  const unsigned bpp = FreeImage_GetBPP(image);
  if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) {
    return std::to_string(bpp) +
           "-bit pictures cannot be rotated (1, 8, 24 and 32 bits per pixel can); "
           "convert it to one of those depths first";
  }
  // The remainder is exact: 450 leaves 0 and passes, 90.5 leaves 0.5.
  if (FreeImage_GetImageType(image) != FIT_BITMAP && std::fmod(angle, 90.0) != 0) {
    return "pictures of non-byte samples (float or 32-bit integer) can only be turned "
           "by multiples of 90 degrees";
  }
  return "the rotated " + std::to_string(FreeImage_GetWidth(image)) + " x " +
         std::to_string(FreeImage_GetHeight(image)) + " picture needs about " +
         std::to_string(RotationMegabytes(image, angle)) +
         " MB of memory at this angle, more than this run may use; try a smaller picture";
}
