// Choosing a crop window: ZEM_CropWindowFor and ZEM_CropWindowWith.
//
// The largest window is sized by the closed form of the largest rectangle
// inscribed in the turned picture, and then made exact for the turn as the
// engine makes it: of the sizes at and just below the closed form's, and
// the places at and just around the centred one, the first whose every
// pixel is clear of the background (pure_region.h) is taken.
#include "zem_rotate.h"

#include "decide.h"
#include "pure_region.h"
#include "window_place.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace zem {
namespace {

// The largest axis-aligned rectangle inside a width x height rectangle
// turned by `angle` degrees, centred: the closed form. When the shorter
// side is short enough, two corners of the rectangle touch the longer
// sides (half the shorter side over sine and cosine); otherwise all four
// touch, and the sizes solve the two linear equations of that.
void LargestInside(double width, double height, double angle, double& insideWidth, double& insideHeight) {
  const double radians = angle * (M_PI / 180.0);
  const double s = std::fabs(std::sin(radians)), c = std::fabs(std::cos(radians));
  const bool wide = width >= height;
  const double longer = wide ? width : height, shorter = wide ? height : width;
  if (shorter <= 2.0 * s * c * longer || std::fabs(s - c) < 1e-10) {
    const double half = 0.5 * shorter;
    insideWidth = wide ? half / s : half / c;
    insideHeight = wide ? half / c : half / s;
  } else {
    const double cos2 = c * c - s * s;
    insideWidth = (width * c - height * s) / cos2;
    insideHeight = (height * c - width * s) / cos2;
  }
}

// How far from the centred place a window is looked for, each way: the
// shears place the turned picture to a whole pixel, up to a pixel or so
// off the canvas's centre.
const int kPlaces = 4;

// The places around the centred one, nearest first.
std::vector<ZEM_Window> PlacesByDistance() {
  std::vector<ZEM_Window> places;
  for (int down = -kPlaces; down <= kPlaces; ++down) {
    for (int right = -kPlaces; right <= kPlaces; ++right) places.push_back(ZEM_Window{0, 0, right, down});
  }
  std::stable_sort(places.begin(), places.end(), [](const ZEM_Window& a, const ZEM_Window& b) {
    return std::abs(a.right) + std::abs(a.down) < std::abs(b.right) + std::abs(b.down);
  });
  return places;
}

// The sizes `shortBy` pixels short of width x height on the side that is
// short the most, the larger first; none less than a pixel.
std::vector<ZEM_Window> SizesShortBy(long long width, long long height, long long shortBy) {
  std::vector<ZEM_Window> sizes;
  auto add = [&](long long w, long long h) {
    if (w >= 1 && h >= 1) sizes.push_back(ZEM_Window{int(w), int(h), 0, 0});
  };
  for (long long k = 0; k < shortBy; ++k) {
    add(width - k, height - shortBy);
    add(width - shortBy, height - k);
  }
  add(width - shortBy, height - shortBy);
  std::stable_sort(sizes.begin(), sizes.end(), [](const ZEM_Window& a, const ZEM_Window& b) {
    return (long long)a.width * a.height > (long long)b.width * b.height;
  });
  return sizes;
}

// The largest window at most width x height, nearest the centred place,
// that holds clear pixels only. False when there is none, or no memory.
bool LargestPure(PureRegion& region, long long width, long long height, ZEM_Window& found) {
  const std::vector<ZEM_Window> places = PlacesByDistance();
  const long long canvasWidth = region.CanvasWidth(), canvasHeight = region.CanvasHeight();
  for (long long shortBy = 0; shortBy < std::max(width, height); ++shortBy) {
    for (ZEM_Window size : SizesShortBy(width, height, shortBy)) {
      if (!region.ForWidth(size.width)) return false;
      for (const ZEM_Window& place : places) {
        size.right = place.right;
        size.down = place.down;
        const WindowPlace at = PlaceOf(canvasWidth, canvasHeight, size);
        if (region.Holds(at.left, at.bottom, size.height)) {
          found = size;
          return true;
        }
      }
    }
  }
  return false;
}

// The largest window for a turn by the shears.
bool LargestForShears(FIBITMAP* image, double angle, const Decision& decision, ZEM_Filter filter, ZEM_Window& window) {
  PureRegion region;
  if (!region.Plan(image, decision, filter)) return false;
  double insideWidth = 0, insideHeight = 0;
  LargestInside(FreeImage_GetWidth(image), FreeImage_GetHeight(image), angle, insideWidth, insideHeight);
  const long long width = std::clamp(static_cast<long long>(std::floor(insideWidth + 1e-9)), 1LL, region.CanvasWidth());
  const long long height =
      std::clamp(static_cast<long long>(std::floor(insideHeight + 1e-9)), 1LL, region.CanvasHeight());
  return LargestPure(region, width, height, window);
}

}  // namespace
}  // namespace zem

extern "C" int ZEM_CropWindowWith(FIBITMAP* image, double angle, const ZEM_RotateOptions* options, ZEM_CropKind kind,
                                  ZEM_Window* window) {
  using namespace zem;
  if (!image || !window || !std::isfinite(angle)) return 0;
  const int width = int(FreeImage_GetWidth(image)), height = int(FreeImage_GetHeight(image));
  if (width < 1 || height < 1) return 0;
  if (kind == ZEM_CROP_SAME) {
    *window = ZEM_Window{width, height, 0, 0};
    return 1;
  }
  if (kind != ZEM_CROP_LARGEST) return 0;
  const Choices choices = ChoicesOf(options);
  const ZEM_Filter filter = choices.filter;
  const Decision decision = Decide(image, angle, choices.background, filter);
  switch (decision.path) {
    case ZEM_ROTATE_COPY: *window = ZEM_Window{width, height, 0, 0}; return 1;
    case ZEM_ROTATE_EXACT:
      *window = decision.turns % 2 == 1 ? ZEM_Window{height, width, 0, 0} : ZEM_Window{width, height, 0, 0};
      return 1;
    case ZEM_ROTATE_SHEARS: {
      ZEM_Window made{};
      if (!LargestForShears(image, angle, decision, filter, made)) return 0;
      *window = made;
      return 1;
    }
    default: return 0;
  }
}

extern "C" int ZEM_CropWindowFor(FIBITMAP* image, double angle, ZEM_CropKind kind, ZEM_Window* window) {
  return ZEM_CropWindowWith(image, angle, nullptr, kind, window);
}
