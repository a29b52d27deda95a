// Writes the comparison picture: make_bench_picture <width> <height> <out.tif>
// A 24-bit picture with smooth colour waves and a little grain, saved as an
// uncompressed TIFF so that every tool starts from the same plain bytes.
#include <FreeImage.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_bench_picture <width> <height> <out.tif>\n");
    return 2;
  }
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  FIBITMAP* picture = FreeImage_Allocate(width, height, 24, 0, 0, 0);
  if (!picture) return 1;
  unsigned grain = 12345;
  for (int y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(picture, y);
    for (int x = 0; x < width; ++x) {
      grain = grain * 1103515245u + 12345u;
      const int noise = int((grain >> 16) & 15) - 8;
      const double wave = std::sin(x / 90.0) * std::cos(y / 130.0);
      row[3 * x + FI_RGBA_RED] = BYTE(std::lround(128 + 100 * wave) + noise);
      row[3 * x + FI_RGBA_GREEN] = BYTE(std::lround(128 + 90 * std::sin((x + y) / 210.0)) + noise);
      row[3 * x + FI_RGBA_BLUE] = BYTE((x * 255 / width + noise + 256) % 256);
    }
  }
  const bool saved = FreeImage_Save(FIF_TIFF, picture, argv[3], TIFF_NONE);
  FreeImage_Unload(picture);
  return saved ? 0 : 1;
}
