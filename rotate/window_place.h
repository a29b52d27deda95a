// Where a crop window lies on a turn's canvas: centred on it, (canvas -
// window) / 2 pixels from the left and from the top, rounded down, then
// moved `right` and `down` as displayed.
#ifndef ZEM_ROTATE_WINDOW_PLACE_H
#define ZEM_ROTATE_WINDOW_PLACE_H

#include "zem_rotate.h"

namespace zem {

// The window's first column, and its lowest stored row (the library
// stores rows from the bottom up), either of which may lie off the canvas.
struct WindowPlace {
  long long left, bottom;
};

inline long long FloorHalf(long long value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

inline WindowPlace PlaceOf(long long canvasWidth, long long canvasHeight, const ZEM_Window& window) {
  const long long left = FloorHalf(canvasWidth - window.width) + window.right;
  const long long top = FloorHalf(canvasHeight - window.height) + window.down;
  return {left, canvasHeight - (top + window.height)};
}

}  // namespace zem

#endif
