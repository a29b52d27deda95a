// How far the largest crop window (ZEM_CropWindowWith, ZEM_CROP_LARGEST)
// falls short of the closed form of the largest axis-aligned rectangle in
// the turned picture, for each filter, over pictures of random sizes turned
// by random angles. A case's shortfall is the larger of its two sides'
// (closed form rounded down, less the window); a case with no window is
// counted apart. Prints one table: the median, 95th percentile and
// largest shortfall per filter, and the refused cases.
//
//   crop_shortfall [CASES [SEED [BPP]]]
//
// BPP is 24 (the default) or 8 (grey) for pictures of bytes, or "float"
// for pictures of floating-point samples, whose windows keep clear of
// every tap of a kernel.
// Sizes are drawn log-uniformly from 64 to 2000 pixels a side, angles
// log-uniformly from 0.2 to 45 degrees, either sense, plus a quarter turn
// now and then. The window is computed from the picture's type, depth and
// size alone; the pictures's pixels are left as they come.
#include "zem_rotate.h"

#include "support/inscribed_rectangle.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using fixtures::ClosedForm;

struct Case {
  int width, height;
  double angle;
};

long Percentile(std::vector<long> values, double share) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t at = std::size_t(std::ceil(share * double(values.size()))) - 1;
  return values[std::min(at, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  const int cases = argc > 1 ? std::atoi(argv[1]) : 400;
  const unsigned seed = argc > 2 ? unsigned(std::atoi(argv[2])) : 1;
  const bool floats = argc > 3 && std::string(argv[3]) == "float";
  const int bpp = floats ? 32 : argc > 3 ? std::atoi(argv[3]) : 24;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Case> all;
  for (int i = 0; i < cases; ++i) {
    Case c{};
    c.width = int(std::lround(64 * std::pow(2000.0 / 64, unit(random))));
    c.height = int(std::lround(64 * std::pow(2000.0 / 64, unit(random))));
    c.angle = 0.2 * std::pow(45 / 0.2, unit(random)) * (unit(random) < 0.5 ? -1 : 1);
    if (unit(random) < 0.2) c.angle += 90;
    all.push_back(c);
  }
  const char* kind = floats ? "float" : bpp == 8 ? "8-bit grey" : "24-bit";
  std::printf("%d cases, seed %u, %s: sides 64 to 2000, angles 0.2 to 45 degrees\n", cases, seed, kind);
  std::printf("| filter | median | p95 | max | refused |\n|---|---|---|---|---|\n");
  for (int f = 0; f < ZEM_FilterCount(); ++f) {
    std::vector<long> shortfalls;
    int refused = 0;
    for (const Case& c : all) {
      FIBITMAP* picture =
          floats ? FreeImage_AllocateT(FIT_FLOAT, c.width, c.height, 32) : FreeImage_Allocate(c.width, c.height, bpp);
      if (!picture) return 1;
      if (bpp == 8) {
        RGBQUAD* palette = FreeImage_GetPalette(picture);
        for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
      }
      ZEM_RotateOptions options{};
      options.filter = ZEM_Filter(f);
      ZEM_Window window{};
      const int found = ZEM_CropWindowWith(picture, c.angle, &options, ZEM_CROP_LARGEST, &window);
      FreeImage_Unload(picture);
      long width = 0, height = 0;
      ClosedForm(c.width, c.height, c.angle, width, height);
      if (!found) {
        ++refused;
        continue;
      }
      shortfalls.push_back(std::max(width - window.width, height - window.height));
    }
    std::printf("| %s | %ld | %ld | %ld | %d |\n", ZEM_FilterName(ZEM_Filter(f)), Percentile(shortfalls, 0.5),
                Percentile(shortfalls, 0.95), Percentile(shortfalls, 1.0), refused);
  }
  return 0;
}
