// A program outside the project that uses the installed engine: turns a
// 3 x 2 picture a quarter turn counter-clockwise and checks the result.
#include <zem_rotate.h>

#include <cstdio>

int main() {
  FIBITMAP* picture = FreeImage_Allocate(3, 2, 24, 0, 0, 0);
  if (!picture) return 2;
  // Mark the bottom-right pixel, which a counter-clockwise turn puts at the
  // top right.
  FreeImage_GetScanLine(picture, 0)[2 * 3] = 200;
  FIBITMAP* turned = ZEM_RotateClassic(picture, 90);
  const bool ok = turned && FreeImage_GetWidth(turned) == 2 && FreeImage_GetHeight(turned) == 3 &&
                  FreeImage_GetScanLine(turned, 2)[1 * 3] == 200;
  std::printf("consumer: %s\n", ok ? "ok" : "wrong result");
  if (turned) FreeImage_Unload(turned);
  FreeImage_Unload(picture);
  return ok ? 0 : 1;
}
