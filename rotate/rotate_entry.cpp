// The public calls of the rotation: the path Decide picks, the rotation
// itself, and the memory it needs.
#include "zem_rotate.h"

#include "carry_over.h"
#include "decide.h"
#include "exact_turns.h"
#include "filter_table.h"
#include "filtered_shears.h"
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
  ZEM_RotateOptions options{};
  options.background = background;
  return ZEM_RotateWith(image, angle, &options);
}

extern "C" FIBITMAP* ZEM_RotateWith(FIBITMAP* image, double angle, const ZEM_RotateOptions* options) {
  using namespace zem;
  const Choices choices = ChoicesOf(options);
  const Decision decision = Decide(image, angle, choices.background, choices.filter);
  FIBITMAP* result = nullptr;
  switch (decision.path) {
    case ZEM_ROTATE_COPY: return FreeImage_Clone(image);
    case ZEM_ROTATE_EXACT: result = TurnExactly(image, decision.turns); break;
    case ZEM_ROTATE_SHEARS:
      result = decision.kernel ? RotateFiltered(image, decision.residual, decision.turns, *FilterRowOf(choices.filter),
                                                choices.background, choices.threads)
                               : RotateByShears(image, decision.residual, decision.turns, choices.background,
                                                choices.threads);
      break;
    default: return nullptr;
  }
  if (!result) return nullptr;
  CarryOver(image, result);
  return result;
}

extern "C" unsigned long long ZEM_RotationBytes(FIBITMAP* image, double angle, const ZEM_Colour* background) {
  ZEM_RotateOptions options{};
  options.background = background;
  return ZEM_RotationBytesWith(image, angle, &options);
}

extern "C" unsigned long long ZEM_RotationBytesWith(FIBITMAP* image, double angle, const ZEM_RotateOptions* options) {
  using namespace zem;
  const Choices choices = ChoicesOf(options);
  const Decision decision = Decide(image, angle, choices.background, choices.filter);
  if (decision.path > ZEM_ROTATE_SHEARS) return 0;
  const unsigned bpp = FreeImage_GetBPP(image);
  const unsigned long long width = FreeImage_GetWidth(image), height = FreeImage_GetHeight(image);
  // What the result carries over: its profile and at most 256 transparency entries.
  const unsigned long long carried = ProfileBytes(image) + 256;
  switch (decision.path) {
    case ZEM_ROTATE_COPY: return ImageBytes(width, height, bpp) + carried;
    case ZEM_ROTATE_EXACT: {
      const bool quarter = decision.turns % 2 == 1;
      return ImageBytes(quarter ? height : width, quarter ? width : height, bpp) + carried;
    }
    default:
      return carried + (decision.kernel ? FilteredBytes(image, decision.residual, decision.turns, *FilterRowOf(choices.filter),
                                                        choices.threads)
                                        : ShearBytes(image, decision.residual, decision.turns, choices.threads));
  }
}
