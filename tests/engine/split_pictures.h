// Pictures of every depth and type for the tests that split a turn's work
// (over threads, into runs of rows) and check it gives the same bytes.
#ifndef ZEM_TESTS_SPLIT_PICTURES_H
#define ZEM_TESTS_SPLIT_PICTURES_H

#include "support/fixtures.h"

#include <cstring>

namespace split {

struct Picture {
  const char* name;
  int width, height;
  unsigned bpp;
  FREE_IMAGE_TYPE type;
};

// Wide enough for several bands of columns, high enough for several runs
// of rows; 900 x 120 at 44 degrees makes the first shear wider than the
// result, so its last columns wait in a strip of their own. The colour
// palette is moved by whole pixels.
const Picture kPictures[] = {
    {"1-bit", 700, 150, 1, FIT_BITMAP},        {"8-bit grey", 600, 140, 8, FIT_BITMAP},
    {"8-bit colour", 400, 90, 8, FIT_BITMAP},  {"24-bit", 520, 150, 24, FIT_BITMAP},
    {"32-bit", 400, 130, 32, FIT_BITMAP},      {"UINT16", 300, 140, 16, FIT_UINT16},
    {"RGB16", 260, 130, 48, FIT_RGB16},        {"RGBA16", 220, 130, 64, FIT_RGBA16},
    {"FLOAT", 260, 130, 32, FIT_FLOAT},        {"RGBAF", 150, 130, 128, FIT_RGBAF},
    {"wide 24-bit", 900, 120, 24, FIT_BITMAP},
};
const double kAngles[] = {30, -44, 100, 7.25, 44, -170};

// A random picture of `picture`'s kind.
inline fixtures::Image Source(const Picture& picture, std::uint32_t seed) {
  fixtures::Image source = fixtures::RandomImage(picture.width, picture.height, picture.bpp, seed, picture.type);
  if (std::strcmp(picture.name, "8-bit colour") == 0) {
    RGBQUAD* palette = FreeImage_GetPalette(source.get());
    for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
  }
  return source;
}

}  // namespace split

#endif
