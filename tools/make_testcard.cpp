// Draws the sample test card: make_testcard <output.png>
//
// 320 x 240, 24 bits: colour bars across the top, a grey ramp, a checker
// strip, a circle in the middle and a solid triangle in the top-left corner,
// so that any turn or mirror of the card is plain to see.
#include <FreeImage.h>

#include <cmath>
#include <cstdio>

namespace {

const int kWidth = 320;
const int kHeight = 240;

struct Colour {
  BYTE red, green, blue;
};

// Colour of the card at (x, y), y counted from the top as drawn.
Colour CardAt(int x, int y) {
  static const Colour bars[] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                                {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16}};
  const double dx = x - kWidth / 2.0, dy = y - kHeight / 2.0;
  const double ring = std::sqrt(dx * dx + dy * dy);
  if (ring > 70 && ring < 76) return {255, 255, 255};
  if (x + y < 60) return {255, 200, 0};  // top-left triangle
  if (y < 80) return bars[x * 8 / kWidth];
  if (y < 160) {
    const BYTE level = static_cast<BYTE>(x * 255 / (kWidth - 1));
    return {level, level, level};
  }
  const bool dark = ((x / 20) + (y / 20)) % 2 == 0;
  return dark ? Colour{30, 30, 90} : Colour{200, 200, 240};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_testcard <output.png>\n");
    return 2;
  }
  FIBITMAP* card = FreeImage_Allocate(kWidth, kHeight, 24, 0, 0, 0);
  if (!card) return 1;
  for (int y = 0; y < kHeight; ++y) {
    BYTE* row = FreeImage_GetScanLine(card, kHeight - 1 - y);  // rows are stored bottom-up
    for (int x = 0; x < kWidth; ++x) {
      const Colour c = CardAt(x, y);
      row[3 * x + FI_RGBA_RED] = c.red;
      row[3 * x + FI_RGBA_GREEN] = c.green;
      row[3 * x + FI_RGBA_BLUE] = c.blue;
    }
  }
  const bool saved = FreeImage_Save(FIF_PNG, card, argv[1], 0);
  FreeImage_Unload(card);
  return saved ? 0 : 1;
}
