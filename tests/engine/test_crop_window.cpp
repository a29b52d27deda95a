// ZEM_CropWindowFor and ZEM_RotateWindow: the windows' sizes against the
// geometry, and what they hold.
#include "zem_rotate.h"

#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using fixtures::Image;

namespace {

const double kAngles[] = {10, 33, -25, 100};

// Whether a centred w x h rectangle fits inside a W x H one turned by
// `angle`: its corners, turned back, lie inside.
bool Fits(double w, double h, double W, double H, double angle) {
  const double r = angle * M_PI / 180, c = std::cos(r), s = std::sin(r);
  for (double sx : {-0.5, 0.5}) {
    for (double sy : {-0.5, 0.5}) {
      const double x = sx * w, y = sy * h;
      if (std::fabs(x * c + y * s) > W / 2 + 1e-9 || std::fabs(-x * s + y * c) > H / 2 + 1e-9) return false;
    }
  }
  return true;
}

// The largest inscribed rectangle by search: for every width, the tallest
// height that fits; the one of largest area.
void LargestBySearch(double W, double H, double angle, double& bestW, double& bestH) {
  bestW = bestH = 0;
  for (double w = 0.25; w <= W + H; w += 0.25) {
    double low = 0, high = W + H;
    for (int i = 0; i < 50; ++i) {
      const double mid = (low + high) / 2;
      (Fits(w, mid, W, H, angle) ? low : high) = mid;
    }
    if (w * low > bestW * bestH) {
      bestW = w;
      bestH = low;
    }
  }
}

// A picture of one colour: black 24 bits, the dark bit of a 1-bit
// picture, a colour palette's index 7.
Image Uniform(const std::string& kind, int width, int height) {
  const unsigned bpp = kind == "24-bit" ? 24 : kind == "1-bit" ? 1 : 8;
  Image picture(FreeImage_Allocate(width, height, int(bpp)));
  if (bpp == 1) fixtures::SetGreyPalette(picture.get(), false);
  if (bpp == 8) {
    RGBQUAD* palette = FreeImage_GetPalette(picture.get());
    for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) fixtures::SetPixel(picture.get(), x, y, bpp == 8 ? 7 : 0);
  }
  return picture;
}

TEST(CropWindow, LargestIsTheInscribedRectangleAndHoldsNoBackground) {
  for (const char* kind : {"24-bit", "1-bit", "palette"}) {
    for (const auto& size : {std::pair<int, int>{160, 90}, std::pair<int, int>{70, 120}}) {
      for (double angle : kAngles) {
        SCOPED_TRACE(std::string(kind) + " " + std::to_string(size.first) + "x" + std::to_string(size.second) +
                     " at " + std::to_string(angle));
        Image picture = Uniform(kind, size.first, size.second);
        ZEM_Window window{};
        ASSERT_EQ(ZEM_CropWindowFor(picture.get(), angle, ZEM_CROP_LARGEST, &window), 1);
        // Inscribed, and no more than the 3 pixels of margin and 1 of
        // rounding short of the largest inscribed area each way.
        double w = 0, h = 0;
        LargestBySearch(size.first, size.second, angle, w, h);
        EXPECT_TRUE(Fits(window.width, window.height, size.first, size.second, angle));
        EXPECT_GE((window.width + 4.0) * (window.height + 4.0), w * h);
        Image cropped(ZEM_RotateWindow(picture.get(), angle, nullptr, &window));
        ASSERT_TRUE(cropped);
        ASSERT_EQ(int(FreeImage_GetWidth(cropped.get())), window.width);
        ASSERT_EQ(int(FreeImage_GetHeight(cropped.get())), window.height);
        const std::uint32_t colour = fixtures::PixelAt(picture.get(), 0, 0);
        int background = 0;
        for (int y = 0; y < window.height; ++y) {
          for (int x = 0; x < window.width; ++x) background += fixtures::PixelAt(cropped.get(), x, y) != colour;
        }
        EXPECT_EQ(background, 0);
      }
    }
  }
}

// Same: the picture's own size, centred on the turn; what lies beyond the
// turned canvas is background.
TEST(CropWindow, SameKeepsThePicturesSizeCentredOnTheTurn) {
  Image picture = fixtures::RandomImage(200, 100, 24, 3);
  for (double angle : kAngles) {
    SCOPED_TRACE(angle);
    ZEM_Window window{};
    ASSERT_EQ(ZEM_CropWindowFor(picture.get(), angle, ZEM_CROP_SAME, &window), 1);
    EXPECT_EQ(window.width, 200);
    EXPECT_EQ(window.height, 100);
    Image whole(ZEM_RotateClassic(picture.get(), angle));
    Image cropped(ZEM_RotateWindow(picture.get(), angle, nullptr, &window));
    ASSERT_TRUE(whole && cropped);
    ASSERT_EQ(FreeImage_GetWidth(cropped.get()), 200u);
    ASSERT_EQ(FreeImage_GetHeight(cropped.get()), 100u);
    const int canvasWidth = int(FreeImage_GetWidth(whole.get())), canvasHeight = int(FreeImage_GetHeight(whole.get()));
    const int left = (canvasWidth - 200) / 2 - ((canvasWidth - 200) < 0 && (canvasWidth - 200) % 2 ? 1 : 0);
    const int top = (canvasHeight - 100) / 2;
    const int bottom = canvasHeight - (top + 100);
    for (int y = 0; y < 100; y += 7) {
      for (int x = 0; x < 200; x += 5) {
        const int cx = x + left, cy = y + bottom;
        const bool inside = cx >= 0 && cx < canvasWidth && cy >= 0 && cy < canvasHeight;
        const std::uint32_t expected = inside ? fixtures::PixelAt(whole.get(), cx, cy) : 0xFFFFFFu;
        ASSERT_EQ(fixtures::PixelAt(cropped.get(), x, y), expected) << x << "," << y;
      }
    }
  }
}

TEST(CropWindow, QuarterTurnsKeepEveryPixel) {
  Image picture = fixtures::RandomImage(30, 20, 8, 5);
  ZEM_Window window{};
  ASSERT_EQ(ZEM_CropWindowFor(picture.get(), 90, ZEM_CROP_LARGEST, &window), 1);
  EXPECT_EQ(window.width, 20);
  EXPECT_EQ(window.height, 30);
  Image cropped(ZEM_RotateWindow(picture.get(), 90, nullptr, &window));
  Image whole(ZEM_RotateClassic(picture.get(), 90));
  ASSERT_TRUE(cropped && whole);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 20; ++x) ASSERT_EQ(fixtures::PixelAt(cropped.get(), x, y), fixtures::PixelAt(whole.get(), x, y));
  }
}

TEST(CropWindow, NothingToCropIsRefused) {
  ZEM_Window window{5, 5, 0, 0};
  Image picture = fixtures::RandomImage(10, 10, 8, 1);
  EXPECT_EQ(ZEM_CropWindowFor(nullptr, 10, ZEM_CROP_SAME, &window), 0);
  EXPECT_EQ(ZEM_CropWindowFor(picture.get(), NAN, ZEM_CROP_SAME, &window), 0);
  EXPECT_EQ(ZEM_CropWindowFor(picture.get(), 10, ZEM_CropKind(9), &window), 0);
  EXPECT_EQ(window.width, 5);
  const ZEM_Window empty{0, 4, 0, 0};
  EXPECT_EQ(ZEM_RotateWindow(picture.get(), 10, nullptr, &empty), nullptr);
}

}  // namespace
