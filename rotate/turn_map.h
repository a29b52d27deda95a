// Where each pixel of a picture moved by exact quarter turns, and perhaps
// mirrored first, comes from: the one statement of that mapping, for the
// exact turns, the orientations and the shears that read a turned picture
// without making it.
#ifndef ZEM_ROTATE_TURN_MAP_H
#define ZEM_ROTATE_TURN_MAP_H

namespace zem {

// Pixel x of stored row y of a `width` x `height` source (as stored), first
// mirrored left to right when `mirrored`, then turned by `turns` quarter
// turns clockwise (0 to 3), lies at column Column(y, x) of stored row
// Row(y, x) of the source. A quarter turn swaps the sides.
struct TurnMap {
  long long width, height;
  int turns;
  bool mirrored = false;

  long long Row(long long y, long long x) const {
    switch (turns) {
      case 1: return x;
      case 2: return height - 1 - y;
      case 3: return height - 1 - x;
      default: return y;
    }
  }
  long long Column(long long y, long long x) const {
    const long long column = Turned(y, x);
    return mirrored ? width - 1 - column : column;
  }

 private:
  long long Turned(long long y, long long x) const {
    switch (turns) {
      case 1: return width - 1 - y;
      case 2: return width - 1 - x;
      case 3: return y;
      default: return x;
    }
  }
};

}  // namespace zem

#endif
