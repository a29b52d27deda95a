// The types and depths the engine handles, and how their pixels are laid
// out.
#include "samples.h"

namespace zem {

Capability CapabilityOf(FIBITMAP* image, SampleLayout* layout) {
  SampleLayout found{FreeImage_GetImageType(image), 1, 1, -1};
  Capability capability = Capability::kAnyAngle;
  switch (found.type) {
    case FIT_BITMAP: {
      const unsigned bpp = FreeImage_GetBPP(image);
      if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) return Capability::kNone;
      found.channels = bpp == 1 ? 1 : bpp / 8;
      if (bpp == 32) found.alpha = FI_RGBA_ALPHA;
      break;
    }
    case FIT_UINT16:
    case FIT_INT16: found.sampleBytes = 2; break;
    case FIT_UINT32:
    case FIT_INT32:
    case FIT_FLOAT: found.sampleBytes = 4; break;
    case FIT_DOUBLE: found.sampleBytes = 8; break;
    case FIT_RGB16: found = {found.type, 3, 2, -1}; break;
    case FIT_RGBA16: found = {found.type, 4, 2, 3}; break;
    case FIT_RGBF: found = {found.type, 3, 4, -1}; break;
    case FIT_RGBAF: found = {found.type, 4, 4, 3}; break;
    // Complex samples have no order to blend by: they are only moved.
    case FIT_COMPLEX:
      found = {found.type, 2, 8, -1};
      capability = Capability::kQuarterTurns;
      break;
    default: return Capability::kNone;
  }
  if (layout) *layout = found;
  return capability;
}

}  // namespace zem
