// What a turn would do, without doing it: ZEM_PlanTurn, and the memory it
// needs (ZEM_RotationBytes, ZEM_RotationBytesWith).
#include "zem_rotate.h"

#include "decide.h"
#include "filter_table.h"
#include "filtered_lines.h"
#include "filtered_shears.h"
#include "image_rows.h"
#include "rotate_shears.h"
#include "shear_geometry.h"

#include <utility>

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

// The size of the canvas a turning path makes.
void CanvasOf(FIBITMAP* image, const Decision& decision, int& width, int& height) {
  width = int(FreeImage_GetWidth(image));
  height = int(FreeImage_GetHeight(image));
  if (decision.path == ZEM_ROTATE_SHEARS) {
    const ShearGeometry geometry = GeometryOf(image, decision.residual, decision.turns);
    const FilteredLines lines = FilteredLinesOf(geometry);
    width = int(decision.kernel ? lines.resultWidth : geometry.ResultWidth());
    height = int(decision.kernel ? lines.secondHeight : geometry.SecondHeight());
  } else if (decision.path == ZEM_ROTATE_EXACT && SidesExchange(decision)) {
    std::swap(width, height);
  }
}

// The window of `crop` for a turn whose canvas is width x height; false when
// ZEM_CROP_LARGEST finds none.
bool WindowOf(FIBITMAP* image, double angle, const ZEM_RotateOptions* options, ZEM_CropKind crop, int width, int height,
              ZEM_Window& window) {
  if (crop == ZEM_CROP_NONE) {
    window = ZEM_Window{width, height, 0, 0};
    return true;
  }
  return ZEM_CropWindowWith(image, angle, options, crop, &window) != 0;
}

}  // namespace
}  // namespace zem

extern "C" ZEM_Status ZEM_PlanTurn(FIBITMAP* image, double angle, const ZEM_RotateOptions* options, ZEM_CropKind crop,
                                   ZEM_TurnPlan* plan) {
  using namespace zem;
  if (!plan) return ZEM_STATUS_BAD_ARGUMENT;
  const Choices choices = ChoicesOf(options);
  const Decision decision = Decide(image, angle, choices.background, choices.filter);
  *plan = ZEM_TurnPlan{};
  plan->path = decision.path;
  if (StatusOf(decision.path) != ZEM_STATUS_OK) return StatusOf(decision.path);
  if (crop != ZEM_CROP_NONE && crop != ZEM_CROP_LARGEST && crop != ZEM_CROP_SAME) return ZEM_STATUS_BAD_ARGUMENT;
  int width = 0, height = 0;
  CanvasOf(image, decision, width, height);
  ZEM_Window window{};
  if (!WindowOf(image, angle, options, crop, width, height, window)) return ZEM_STATUS_NO_CLEAR_WINDOW;
  plan->quarterTurns = (4 - decision.turns) % 4;
  plan->sidesExchange = SidesExchange(decision) ? 1 : 0;
  plan->width = window.width;
  plan->height = window.height;
  plan->window = window;
  plan->bytes = ZEM_RotationBytesWith(image, angle, options);
  if (crop != ZEM_CROP_NONE) plan->bytes += ImageBytes(window.width, window.height, FreeImage_GetBPP(image));
  return ZEM_STATUS_OK;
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
      const bool quarter = SidesExchange(decision);
      return ImageBytes(quarter ? height : width, quarter ? width : height, bpp) + carried;
    }
    default:
      return carried + (decision.kernel ? FilteredBytes(image, decision.residual, decision.turns,
                                                        *FilterRowOf(choices.filter), choices.threads)
                                        : ShearBytes(image, decision.residual, decision.turns, choices.threads));
  }
}
