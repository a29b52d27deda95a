// A turn cut to a window: ZEM_RotateWindow.
//
// The window is stated in terms of the canvas alone (its size, and its
// shift from the canvas's centre). A turn by the classic shears makes the
// window's rows alone, and of them only the columns of the column shear
// that the window's pixels are blended from; any other turn is made whole
// and the window copied out of it. Both give the same pixels.
#include "zem_rotate.h"

#include "background.h"
#include "bits.h"
#include "carry_over.h"
#include "decide.h"
#include "image_rows.h"
#include "rotate_shears.h"
#include "samples.h"
#include "transparency.h"
#include "window_place.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace zem {
namespace {

// Bytes of one background pixel of `turned` (for pictures of 8 bits and
// more), as the turn of `source` on `colour` fills its corners.
std::vector<BYTE> BackgroundPixel(FIBITMAP* source, FIBITMAP* turned, const ZEM_Colour* colour) {
  const unsigned bytes = FreeImage_GetLine(turned) / FreeImage_GetWidth(turned);
  std::vector<BYTE> pixel(bytes, 0);
  SampleLayout layout{};
  if (CapabilityOf(source, &layout) == Capability::kNone || layout.PixelBytes() != bytes) return pixel;
  const Backdrop backdrop = BackdropOf(source, layout, colour);
  WithSampleMath(layout, [&](auto math) {
    using Math = decltype(math);
    using Sample = typename Math::Type;
    Sample samples[4] = {};
    backdrop.background.PixelFor<Math>(layout.channels, samples);
    std::memcpy(pixel.data(), samples, std::min<std::size_t>(bytes, sizeof samples));
  });
  if (backdrop.premultiplied) UnpremultiplyRow(layout, pixel.data(), 1);
  return pixel;
}

// The window of `turned` at column `left` and stored row `bottom` (either
// may lie outside it), pixels outside the canvas being background, with
// the attributes of the turn of `source` that `decision` makes.
FIBITMAP* CutWindow(FIBITMAP* source, const Decision& decision, FIBITMAP* turned, const ZEM_Colour* colour,
                    long long left, long long bottom, int width, int height) {
  const unsigned bpp = FreeImage_GetBPP(turned);
  FIBITMAP* window =
      FreeImage_AllocateT(FreeImage_GetImageType(turned), width, height, int(bpp), FreeImage_GetRedMask(turned),
                          FreeImage_GetGreenMask(turned), FreeImage_GetBlueMask(turned));
  if (!window) return nullptr;
  CarryAttributes(source, window, SidesExchange(decision));
  const long long canvasWidth = FreeImage_GetWidth(turned), canvasHeight = FreeImage_GetHeight(turned);
  const long long from = std::clamp(-left, 0LL, (long long)width),
                  to = std::clamp(canvasWidth - left, from, (long long)width);
  if (bpp == 1) {
    SampleLayout layout{FIT_BITMAP, 1, 1, -1};
    CapabilityOf(source, &layout);
    const Backdrop backdrop = BackdropOf(source, layout, colour);
    const bool fill = backdrop.oneBit.fillBit != 0;
    for (int y = 0; y < height; ++y) {
      const long long row = bottom + y;
      const bool inside = row >= 0 && row < canvasHeight;
      const BYTE* in = inside ? FreeImage_GetScanLine(turned, int(row)) : nullptr;
      BYTE* out = FreeImage_GetScanLine(window, y);
      for (long long x = 0; x < width; ++x) {
        const bool on = inside && x >= from && x < to ? BitAt(in, x + left) : fill;
        if (on) PutBit(out, x, true);
      }
    }
    return window;
  }
  const std::vector<BYTE> background = BackgroundPixel(source, turned, colour);
  const std::size_t bytes = background.size();
  for (int y = 0; y < height; ++y) {
    const long long row = bottom + y;
    const bool inside = row >= 0 && row < canvasHeight;
    BYTE* out = FreeImage_GetScanLine(window, y);
    for (long long x = 0; x < width; ++x) {
      if (!inside || x < from || x >= to) std::memcpy(out + x * bytes, background.data(), bytes);
    }
    if (inside && to > from) {
      std::memcpy(out + from * bytes, FreeImage_GetScanLine(turned, int(row)) + (from + left) * bytes,
                  std::size_t(to - from) * bytes);
    }
  }
  return window;
}

}  // namespace
}  // namespace zem

namespace zem {
namespace {

// The rows of the classic shears' canvas that `window` covers, made as an
// image of their own (pixels alone), only the columns the window needs
// right; `place` is then the window's place in it. Null with `planned`
// false when the turn is not the classic shears' or the window covers no
// row of the canvas; null with `planned` true when memory runs out.
OwnedImage WindowRows(FIBITMAP* image, const Decision& decision, const Choices& choices, const ZEM_Window& window,
                      WindowPlace& place, bool& planned) {
  planned = false;
  if (!ByClassicShears(decision)) return nullptr;
  const ShearGeometry geometry = GeometryOf(image, decision.residual, decision.turns);
  const long long height = geometry.SecondHeight();
  place = PlaceOf(geometry.ResultWidth(), height, window);
  const long long from = std::clamp(place.bottom, 0LL, height);
  const long long to = std::clamp(place.bottom + window.height, 0LL, height);
  if (from >= to) return nullptr;
  planned = true;
  const std::unique_ptr<ShearPlan> plan = PlanShears(image, decision.residual, decision.turns, choices.background);
  if (!plan) return nullptr;
  OwnedImage rows(PlannedCanvas(*plan, to - from));
  if (!rows || !MakeShearRows(*plan, from, rows.get(), choices.threads, place.left, place.left + window.width)) {
    return nullptr;
  }
  place.bottom -= from;
  return rows;
}

}  // namespace
}  // namespace zem

extern "C" FIBITMAP* ZEM_RotateWindow(FIBITMAP* image, double angle, const ZEM_RotateOptions* options,
                                      const ZEM_Window* window) {
  FIBITMAP* result = nullptr;
  ZEM_RotateWindowStatus(image, angle, options, window, &result);
  return result;
}

extern "C" ZEM_Status ZEM_RotateWindowStatus(FIBITMAP* image, double angle, const ZEM_RotateOptions* options,
                                             const ZEM_Window* window, FIBITMAP** result) {
  using namespace zem;
  if (!result) return ZEM_STATUS_BAD_ARGUMENT;
  *result = nullptr;
  if (window && (window->width < 1 || window->height < 1)) return ZEM_STATUS_BAD_ARGUMENT;
  const Choices choices = ChoicesOf(options);
  const Decision decision = Decide(image, angle, choices.background, choices.filter);
  if (StatusOf(decision.path) != ZEM_STATUS_OK) return StatusOf(decision.path);
  if (!window) {
    *result = ZEM_RotateWith(image, angle, options);
    return *result ? ZEM_STATUS_OK : ZEM_STATUS_NO_MEMORY;
  }
  WindowPlace rowsPlace{};
  bool planned = false;
  OwnedImage rows = WindowRows(image, decision, choices, *window, rowsPlace, planned);
  if (rows) {
    *result = CutWindow(image, decision, rows.get(), choices.background, rowsPlace.left, rowsPlace.bottom,
                        window->width, window->height);
  } else if (!planned) {
    OwnedImage turned(ZEM_RotateWith(image, angle, options));
    if (turned) {
      const WindowPlace place = PlaceOf(FreeImage_GetWidth(turned.get()), FreeImage_GetHeight(turned.get()), *window);
      *result = CutWindow(image, decision, turned.get(), choices.background, place.left, place.bottom, window->width,
                          window->height);
    }
  }
  return *result ? ZEM_STATUS_OK : ZEM_STATUS_NO_MEMORY;
}
