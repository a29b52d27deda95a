// The public calls of the rotation: the path Decide picks, the rotation
// itself, and the memory it needs.
#include "zem_rotate.h"

#include "carry_over.h"
#include "decide.h"
#include "exact_turns.h"
#include "image_rows.h"
#include "rotate_shears.h"
#include "samples.h"

#include <cstring>

namespace zem {
namespace {

// The bytes of a new image of the given size and depth: its pixel block and
// its palette.
unsigned long long ImageBytes(unsigned long long width, unsigned long long height, unsigned bpp) {
  return PixelBlockBytes(static_cast<long long>(width), static_cast<long long>(height), bpp) +
         (bpp <= 8 ? (4ull << bpp) : 0);
}

// What a result takes on besides its pixels: the colour profile.
unsigned long long ProfileBytes(FIBITMAP* image) {
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(image);
  return profile && profile->data ? profile->size : 0;
}

}  // namespace
}  // namespace zem

extern "C" ZEM_RotationPath ZEM_RotationPathFor(FIBITMAP* image, double angle) {
  return zem::Decide(image, angle).path;
}

extern "C" ZEM_RotationPath ZEM_RotationPathOnBackground(FIBITMAP* image, double angle,
                                                         const ZEM_Colour* background) {
  return zem::Decide(image, angle, background).path;
}

extern "C" FIBITMAP* ZEM_RotateClassic(FIBITMAP* image, double angle) {
  return ZEM_RotateOnBackground(image, angle, nullptr);
}

extern "C" FIBITMAP* ZEM_RotateOnBackground(FIBITMAP* image, double angle, const ZEM_Colour* background) {
  using namespace zem;
  const Decision decision = Decide(image, angle, background);
  FIBITMAP* result = nullptr;
  switch (decision.path) {
    case ZEM_ROTATE_COPY: return FreeImage_Clone(image);
    case ZEM_ROTATE_EXACT: result = TurnExactly(image, decision.turns); break;
    case ZEM_ROTATE_SHEARS: result = RotateByShears(image, decision.residual, decision.turns, background); break;
    default: return nullptr;
  }
  if (!result) return nullptr;
  CarryOver(image, result);
  return result;
}

extern "C" unsigned long long ZEM_RotationBytes(FIBITMAP* image, double angle, const ZEM_Colour* background) {
  using namespace zem;
  const Decision decision = Decide(image, angle, background);
  const unsigned bpp = decision.path <= ZEM_ROTATE_SHEARS ? FreeImage_GetBPP(image) : 0;
  const unsigned long long width = bpp ? FreeImage_GetWidth(image) : 0, height = bpp ? FreeImage_GetHeight(image) : 0;
  switch (decision.path) {
    case ZEM_ROTATE_COPY:
      return ImageBytes(width, height, bpp) + ProfileBytes(image) + 256;  // and at most 256 transparency entries
    case ZEM_ROTATE_EXACT: {
      const bool quarter = decision.turns % 2 == 1;
      return ImageBytes(quarter ? height : width, quarter ? width : height, bpp) + ProfileBytes(image) + 256;
    }
    case ZEM_ROTATE_SHEARS:
      return ShearBytes(image, decision.residual, decision.turns, background) + ProfileBytes(image) + 256;
    default: return 0;
  }
}
