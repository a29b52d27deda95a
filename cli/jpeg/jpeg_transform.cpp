#include "jpeg/jpeg_transform.h"

#include <turbojpeg.h>

#include <memory>

namespace {

// Each move as the matrix it applies to a pixel's place (x to the right,
// y down, from the centre): {a, b, c, d} takes (x, y) to (a x + b y,
// c x + d y). Index: the move's number.
struct Matrix {
  int a, b, c, d;
  bool operator==(const Matrix& o) const { return a == o.a && b == o.b && c == o.c && d == o.d; }
};
const Matrix kMoves[9] = {
    {0, 0, 0, 0},   {1, 0, 0, 1},  {-1, 0, 0, 1}, {-1, 0, 0, -1}, {1, 0, 0, -1},
    {0, 1, 1, 0},   {0, -1, 1, 0}, {0, -1, -1, 0}, {0, 1, -1, 0},
};

// `second` after `first`.
Matrix Then(const Matrix& first, const Matrix& second) {
  return {second.a * first.a + second.b * first.c, second.a * first.b + second.b * first.d,
          second.c * first.a + second.d * first.c, second.c * first.b + second.d * first.d};
}

int TurboOperation(JpegMove move) {
  static const int operations[9] = {TJXOP_NONE, TJXOP_NONE,      TJXOP_HFLIP, TJXOP_ROT180, TJXOP_VFLIP,
                                    TJXOP_TRANSPOSE, TJXOP_ROT90, TJXOP_TRANSVERSE, TJXOP_ROT270};
  return operations[move];
}

struct TurboRelease {
  void operator()(void* handle) const { tjDestroy(handle); }
};

}  // namespace

JpegMove WholeMove(int orientation, int quarterTurns) {
  Matrix whole = kMoves[orientation >= 1 && orientation <= 8 ? orientation : 1];
  const int turns = ((quarterTurns % 4) + 4) % 4;
  for (int i = 0; i < turns; ++i) whole = Then(whole, kMoves[8]);
  for (JpegMove move = 1; move <= 8; ++move) {
    if (kMoves[move] == whole) return move;
  }
  return 1;
}

bool MovesOnItsSide(JpegMove move) { return move >= 5 && move <= 8; }

bool MoveLosslessly(const std::vector<std::uint8_t>& file, JpegMove move, std::vector<std::uint8_t>& moved,
                    std::string& why) {
  const std::unique_ptr<void, TurboRelease> handle(tjInitTransform());
  if (!handle) {
    why = tjGetErrorStr2(nullptr);
    return false;
  }
  tjtransform transform{};
  transform.op = TurboOperation(move);
  transform.options = TJXOPT_PERFECT;
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  const int status = tjTransform(handle.get(), file.data(), static_cast<unsigned long>(file.size()), 1, &bytes, &size,
                                 &transform, 0);
  if (status == 0) moved.assign(bytes, bytes + size);
  else why = tjGetErrorStr2(handle.get());
  tjFree(bytes);
  return status == 0;
}
