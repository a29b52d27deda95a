// Writes a comparison picture:
//   make_bench_picture <width> <height> <out.tif> [bits per pixel: 8, 24 or 32]
// Smooth waves and a little grain (grey levels for 8 bits, colour for 24,
// colour with a varying alpha for 32), saved as an uncompressed TIFF so that
// every tool starts from the same plain bytes. 24 bits when no depth is given.
#include <FreeImage.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

BYTE Level(double value) { return BYTE(std::lround(value) & 255); }

// Fills stored row `y` of `picture` (8, 24 or 32 bits) with the pattern.
void PaintRow(FIBITMAP* picture, int y, unsigned& grain) {
  const int width = int(FreeImage_GetWidth(picture));
  const unsigned bytes = FreeImage_GetBPP(picture) / 8;
  BYTE* row = FreeImage_GetScanLine(picture, y);
  for (int x = 0; x < width; ++x) {
    grain = grain * 1103515245u + 12345u;
    const int noise = int((grain >> 16) & 15) - 8;
    const double wave = std::sin(x / 90.0) * std::cos(y / 130.0);
    BYTE* pixel = row + bytes * x;
    if (bytes == 1) {
      pixel[0] = Level(128 + 100 * wave + noise);
      continue;
    }
    pixel[FI_RGBA_RED] = Level(128 + 100 * wave + noise);
    pixel[FI_RGBA_GREEN] = Level(128 + 90 * std::sin((x + y) / 210.0) + noise);
    pixel[FI_RGBA_BLUE] = BYTE((x * 255 / width + noise + 256) % 256);
    if (bytes == 4) pixel[FI_RGBA_ALPHA] = Level(200 + 55 * std::cos((x - y) / 300.0));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int bpp = argc == 5 ? std::atoi(argv[4]) : 24;
  if ((argc != 4 && argc != 5) || (bpp != 8 && bpp != 24 && bpp != 32)) {
    std::fprintf(stderr, "usage: make_bench_picture <width> <height> <out.tif> [8, 24 or 32 bits per pixel]\n");
    return 2;
  }
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  FIBITMAP* picture = FreeImage_Allocate(width, height, bpp, 0, 0, 0);
  if (!picture) return 1;
  if (bpp == 8) {
    RGBQUAD* palette = FreeImage_GetPalette(picture);
    for (int level = 0; level < 256; ++level) {
      palette[level].rgbRed = palette[level].rgbGreen = palette[level].rgbBlue = BYTE(level);
    }
  }
  unsigned grain = 12345;
  for (int y = 0; y < height; ++y) PaintRow(picture, y, grain);
  const bool saved = FreeImage_Save(FIF_TIFF, picture, argv[3], TIFF_NONE);
  FreeImage_Unload(picture);
  return saved ? 0 : 1;
}
