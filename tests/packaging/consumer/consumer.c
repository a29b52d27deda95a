/* A program outside the project that uses the installed engine: turns a
 * 3 x 2 picture a quarter turn counter-clockwise and checks the result.
 * Written in the common ground of C and C++, it is built as either. */
#include <zem_rotate.h>

#include <stdio.h>

int main(void) {
  FIBITMAP *picture = FreeImage_Allocate(3, 2, 24, 0, 0, 0);
  FIBITMAP *turned;
  int ok;
  if (!picture) return 2;
  /* Mark the bottom-right pixel, which a counter-clockwise turn puts at the
   * top right. */
  FreeImage_GetScanLine(picture, 0)[2 * 3] = 200;
  turned = ZEM_RotateClassic(picture, 90);
  ok = turned && FreeImage_GetWidth(turned) == 2 && FreeImage_GetHeight(turned) == 3 &&
       FreeImage_GetScanLine(turned, 2)[1 * 3] == 200;
  printf("consumer (%s): %s\n",
#ifdef __cplusplus
         "C++",
#else
         "C",
#endif
         ok ? "ok" : "wrong result");
  if (turned) FreeImage_Unload(turned);
  FreeImage_Unload(picture);
  return ok ? 0 : 1;
}
