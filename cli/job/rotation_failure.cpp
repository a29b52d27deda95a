/*
 * Turns the engine's status into the sentence a user reads, mostly with a way out of the trouble.
 * RotationFailure chooses by status and takes type, depth and size from the picture; the memory
 * case goes to NoMemory, which takes its figure from the plan. The sentences carry no file name or
 * page number.
 */
#include "job/rotation_failure.h"

#include "options/option_table.h"

#include <cstdint>

namespace {

// This is the size of the picture as handed in, not of the larger canvas a turn may need.
std::string SizeOf(FIBITMAP* image) {
  return std::to_string(FreeImage_GetWidth(image)) + " x " + std::to_string(FreeImage_GetHeight(image));
}

std::string NoMemory(FIBITMAP* image, const ZEM_TurnPlan& plan) {
  // Without a figure the sentence below would claim about 0 MB.
  if (plan.bytes == 0) return "there is not enough memory to turn the picture; try a smaller picture";
  const std::uint64_t mb = 1 << 20;
  // Rounds up to whole megabytes: 1,048,577 bytes are given as 2 MB, 1,048,576 as 1.
  return "the rotated " + SizeOf(image) + " picture needs about " + std::to_string((plan.bytes + mb - 1) / mb) +
         " MB of memory at this angle besides the picture itself, more than this run may use; try a smaller picture";
}

}  // namespace

std::string RotationFailure(ZEM_Status status, FIBITMAP* image, const ZEM_TurnPlan& plan) {
  switch (status) {
    case ZEM_STATUS_TYPE:
      // One status covers both an unsupported depth and an unsupported sample type; the depth is
      // named only for standard bitmaps.
      if (FreeImage_GetImageType(image) == FIT_BITMAP) {
        return std::to_string(FreeImage_GetBPP(image)) +
               "-bit pictures cannot be rotated (1, 8, 24 and 32-bit bitmaps can, and 16-bit, "
               "32-bit integer and floating-point samples); convert it to 24 bits first";
      }
      return "pictures of this sample type cannot be rotated; convert it to 24 or 48-bit colour first";
    case ZEM_STATUS_NEEDS_SHEARS: return "pictures of complex samples can only be turned by multiples of 90 degrees";
    case ZEM_STATUS_INFINITE: return "the angle is infinite; give a finite number of degrees";
    case ZEM_STATUS_NO_CLEAR_ENTRY:
      // Option names come from the option table, so the advice follows the spelling the command
      // line accepts.
      return "its palette has no transparent entry for the corners of " + ShortOption(Option::kBackground) +
             " none; give a colour instead, or add " + LongOption(Option::kFullColour) +
             " to turn it in colour with transparency";
    case ZEM_STATUS_TOO_LARGE:
      return "the rotated " + SizeOf(image) + " picture would be too large at this angle; try a smaller picture";
    case ZEM_STATUS_NO_CLEAR_WINDOW:
      return "no pixel of the rotated " + SizeOf(image) + " picture is clear of the background for " +
             LongOption(Option::kCrop) + "=largest at this angle; leave out " + LongOption(Option::kCrop) +
             ", or give a larger picture";
    case ZEM_STATUS_NO_MEMORY: return NoMemory(image, plan);
    default:
      // A status without its own case ends here, ZEM_STATUS_OK included, so the number is what
      // tells them apart.
      return "the rotation engine refused what it was asked (status " + std::to_string(int(status)) +
             "); this is a fault of zem_rot";
  }
}
