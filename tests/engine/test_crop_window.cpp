// ZEM_CropWindowFor, ZEM_CropWindowWith and ZEM_RotateWindow: the windows'
// sizes against the geometry, and that they hold nothing of the background.
#include "zem_rotate.h"

#include "support/inscribed_rectangle.h"

#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using fixtures::Image;

namespace {

const double kAngles[] = {10, 33, -25, 100};
const ZEM_Colour kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255};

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

using fixtures::ClosedForm;

// The kinds of picture whose turns the windows are checked on: each path
// of the shears.
struct Kind {
  const char* name;
  unsigned bpp;
  bool colourPalette;  // an 8-bit colour palette: moved by whole pixels
  ZEM_Filter filter;
  int radius;  // the filter's kernel's, in pixels
};
const Kind kKinds[] = {
    {"24-bit", 24, false, ZEM_FILTER_CLASSIC, 1},     {"grey", 8, false, ZEM_FILTER_CLASSIC, 1},
    {"palette", 8, true, ZEM_FILTER_CLASSIC, 1},      {"1-bit", 1, false, ZEM_FILTER_CLASSIC, 1},
    {"24-bit cubic", 24, false, ZEM_FILTER_CUBIC, 2}, {"24-bit best", 24, false, ZEM_FILTER_BEST, 8},
};

// A colour palette whose entry 0 is black and 255 white, so that the
// black and white backgrounds take different entries.
void SetColourPalette(FIBITMAP* picture) {
  RGBQUAD* palette = FreeImage_GetPalette(picture);
  for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i * 37), BYTE(i * 91 + 50), BYTE(i * 53 + 20), 0};
  palette[0] = RGBQUAD{0, 0, 0, 0};
  palette[255] = RGBQUAD{255, 255, 255, 0};
}

Image RandomPicture(const Kind& kind, int width, int height, std::uint32_t seed) {
  Image picture = fixtures::RandomImage(width, height, kind.bpp, seed);
  if (kind.colourPalette) SetColourPalette(picture.get());
  return picture;
}

// A picture of one colour far from white: (40, 160, 90) for 24 bits, grey
// 40, a colour palette's index 7, the dark bit.
Image UniformPicture(const Kind& kind, int width, int height) {
  Image picture(FreeImage_Allocate(width, height, int(kind.bpp)));
  if (kind.bpp == 1) fixtures::SetGreyPalette(picture.get(), false);
  if (kind.bpp == 8 && !kind.colourPalette) fixtures::SetGreyPalette(picture.get(), false);
  if (kind.colourPalette) SetColourPalette(picture.get());
  const std::uint32_t colour = kind.bpp == 24 ? 0x28A05Au : kind.bpp == 8 ? (kind.colourPalette ? 7u : 40u) : 0u;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) fixtures::SetPixel(picture.get(), x, y, colour);
  }
  return picture;
}

ZEM_RotateOptions OptionsOf(const Kind& kind, const ZEM_Colour* background) {
  ZEM_RotateOptions options{};
  options.background = background;
  options.filter = kind.filter;
  return options;
}

// How many pixels of the window of `picture`'s turn differ between a black
// and a white background. None may with the classic shears, whose window
// pixels take no part of the background at all. A filter's may take a part
// of it too small to show, under half a level, which can still tip their
// rounding one way on black and the other on white: they may differ by a
// level, and no more.
int BackgroundDependent(FIBITMAP* picture, double angle, const Kind& kind, const ZEM_Window& window) {
  const ZEM_RotateOptions onBlack = OptionsOf(kind, &kBlack), onWhite = OptionsOf(kind, &kWhite);
  Image black(ZEM_RotateWindow(picture, angle, &onBlack, &window));
  Image white(ZEM_RotateWindow(picture, angle, &onWhite, &window));
  if (!black || !white) return -1;
  int differ = 0;
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) {
      if (kind.filter == ZEM_FILTER_CLASSIC) {
        differ += fixtures::PixelAt(black.get(), x, y) != fixtures::PixelAt(white.get(), x, y);
        continue;
      }
      const std::vector<int> a = fixtures::BytesAt(black.get(), x, y), b = fixtures::BytesAt(white.get(), x, y);
      bool far = false;
      for (std::size_t i = 0; i < a.size(); ++i) far = far || std::abs(a[i] - b[i]) > 1;
      differ += far;
    }
  }
  return differ;
}

// How many pixels of the window of a uniform picture's turn on white are
// not exactly the picture's colour.
int NotTheColour(FIBITMAP* uniform, double angle, const Kind& kind, const ZEM_Window& window) {
  const ZEM_RotateOptions onWhite = OptionsOf(kind, &kWhite);
  Image cropped(ZEM_RotateWindow(uniform, angle, &onWhite, &window));
  if (!cropped) return -1;
  const std::uint32_t colour = fixtures::PixelAt(uniform, 0, 0);
  int differ = 0;
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) differ += fixtures::PixelAt(cropped.get(), x, y) != colour;
  }
  return differ;
}

TEST(CropWindow, LargestIsTheInscribedRectangleAndHoldsNoBackground) {
  for (const Kind& kind : kKinds) {
    for (const auto& size : {std::pair<int, int>{160, 90}, std::pair<int, int>{70, 120}}) {
      for (double angle : kAngles) {
        SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(size.first) + "x" + std::to_string(size.second) +
                     " at " + std::to_string(angle));
        Image picture = RandomPicture(kind, size.first, size.second, 11);
        const ZEM_RotateOptions options = OptionsOf(kind, &kWhite);
        ZEM_Window window{};
        ASSERT_EQ(ZEM_CropWindowWith(picture.get(), angle, &options, ZEM_CROP_LARGEST, &window), 1);
        // The closed form is the largest inscribed rectangle; the window is
        // at most that (rounded down), and for the classic shears within 2
        // pixels of it.
        double w = 0, h = 0;
        LargestBySearch(size.first, size.second, angle, w, h);
        int closedWidth = 0, closedHeight = 0;
        ClosedForm(size.first, size.second, angle, closedWidth, closedHeight);
        EXPECT_NEAR(closedWidth * closedHeight, w * h, w + h);
        EXPECT_LE(window.width, closedWidth);
        EXPECT_LE(window.height, closedHeight);
        // A filter's taps reach further than a pixel into the background:
        // about its radius on each side of each pass.
        const int slack = kind.filter == ZEM_FILTER_CLASSIC ? 2 : 4 * kind.radius;
        EXPECT_GE(window.width, closedWidth - slack);
        EXPECT_GE(window.height, closedHeight - slack);
        EXPECT_EQ(BackgroundDependent(picture.get(), angle, kind, window), 0);
        Image uniform = UniformPicture(kind, size.first, size.second);
        EXPECT_EQ(NotTheColour(uniform.get(), angle, kind, window), 0);
      }
    }
  }
}

// Small and odd sizes at angles all over each octant: every window within
// 2 pixels of the closed form for the classic shears, and free of the
// background for every path. (A filter's kernel may leave no pixel of a
// picture this small clear of the background: then there is no window.)
TEST(CropWindow, LargestHoldsNoBackgroundForSmallPicturesAtAnyAngle) {
  for (const Kind& kind : kKinds) {
    for (int i = 0; i < 120; ++i) {
      const int width = 7 + (i * 13) % 54, height = 7 + (i * 29 + 5) % 54;
      const double residual = 0.3 + std::fmod(i * 7.37, 44.4);
      const double angle = (i % 2 ? -residual : residual) + 90.0 * ((i / 2) % 4);
      SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(width) + "x" + std::to_string(height) + " at " +
                   std::to_string(angle));
      Image picture = RandomPicture(kind, width, height, std::uint32_t(i));
      const ZEM_RotateOptions options = OptionsOf(kind, nullptr);
      ZEM_Window window{};
      const int found = ZEM_CropWindowWith(picture.get(), angle, &options, ZEM_CROP_LARGEST, &window);
      if (kind.filter != ZEM_FILTER_CLASSIC && !found) continue;
      ASSERT_EQ(found, 1);
      int closedWidth = 0, closedHeight = 0;
      ClosedForm(width, height, angle, closedWidth, closedHeight);
      EXPECT_LE(window.width, closedWidth);
      EXPECT_LE(window.height, closedHeight);
      if (kind.filter == ZEM_FILTER_CLASSIC) {
        EXPECT_GE(window.width, closedWidth - 2);
        EXPECT_GE(window.height, closedHeight - 2);
      }
      EXPECT_EQ(BackgroundDependent(picture.get(), angle, kind, window), 0);
      Image uniform = UniformPicture(kind, width, height);
      EXPECT_EQ(NotTheColour(uniform.get(), angle, kind, window), 0);
    }
  }
}

// The background's part in a pixel of a filtered turn, as a turn of a
// float picture of zeros on a background of ones shows it: the largest in
// `window`, over the background's own value.
double LargestPart(int width, int height, double angle, ZEM_Filter filter, const ZEM_Window& window) {
  Image zeros(FreeImage_AllocateT(FIT_FLOAT, width, height, 32));
  for (int y = 0; y < height; ++y)
    std::fill_n(reinterpret_cast<float*>(FreeImage_GetScanLine(zeros.get(), y)), width, 0.0f);
  ZEM_RotateOptions options{};
  options.filter = filter;
  options.background = &kWhite;
  Image whole(ZEM_RotateWith(zeros.get(), angle, &options));
  Image cut(ZEM_RotateWindow(zeros.get(), angle, &options, &window));
  if (!whole || !cut) return 1;
  const double background = reinterpret_cast<const float*>(FreeImage_GetScanLine(whole.get(), 0))[0];
  double largest = 0;
  for (int y = 0; y < window.height; ++y) {
    const float* row = reinterpret_cast<const float*>(FreeImage_GetScanLine(cut.get(), y));
    for (int x = 0; x < window.width; ++x) largest = std::max(largest, std::fabs(row[x] / background));
  }
  return largest;
}

// A filter's kernel reaches a few pixels, but the background's part
// through its faintest taps is too small to show in 8-bit samples, under
// half a level: such a picture's window is found on black and on white
// alike, takes no more of the background than that (a picture of one
// colour stays that colour; a picture's pixels on black and on white differ
// by a level at most, where that part tips their rounding), and comes as
// near the closed form as that of float samples, which take no part of
// the background at all, as pictures with an alpha channel do not; nearer
// on some.
TEST(CropWindow, FilteredWindowsCountOnlyTheTapsThatShow) {
  struct Case {
    int width, height;
    double angle;
  };
  const Case cases[] = {{7, 734, 0.5}, {9, 900, -0.3}, {160, 90, 10}, {70, 120, -33}, {300, 41, 2.5}, {90, 400, 100.7}};
  for (ZEM_Filter filter : {ZEM_FILTER_CUBIC, ZEM_FILTER_LANCZOS3, ZEM_FILTER_BEST}) {
    const Kind grey{"grey", 8, false, filter, 0};
    bool nearer = false;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(ZEM_FilterName(filter)) + " " + std::to_string(c.width) + "x" +
                   std::to_string(c.height) + " at " + std::to_string(c.angle));
      Image picture = RandomPicture(grey, c.width, c.height, 7);
      Image floats = fixtures::RandomImage(c.width, c.height, 32, 7, FIT_FLOAT);
      Image withAlpha = fixtures::RandomImage(c.width, c.height, 32, 7);
      const ZEM_RotateOptions onBlack = OptionsOf(grey, &kBlack), onWhite = OptionsOf(grey, &kWhite);
      ZEM_Window window{}, onWhiteWindow{}, strict{}, alpha{};
      const int found = ZEM_CropWindowWith(picture.get(), c.angle, &onBlack, ZEM_CROP_LARGEST, &window);
      ASSERT_EQ(ZEM_CropWindowWith(picture.get(), c.angle, &onWhite, ZEM_CROP_LARGEST, &onWhiteWindow), found);
      const int strictFound = ZEM_CropWindowWith(floats.get(), c.angle, &onBlack, ZEM_CROP_LARGEST, &strict);
      ASSERT_EQ(ZEM_CropWindowWith(withAlpha.get(), c.angle, &onBlack, ZEM_CROP_LARGEST, &alpha), strictFound);
      int closedWidth = 0, closedHeight = 0;
      ClosedForm(c.width, c.height, c.angle, closedWidth, closedHeight);
      auto shortBy = [&](const ZEM_Window& w) { return std::max(closedWidth - w.width, closedHeight - w.height); };
      if (strictFound) {
        ASSERT_EQ(found, 1);
        EXPECT_TRUE(alpha.width == strict.width && alpha.height == strict.height && alpha.right == strict.right &&
                    alpha.down == strict.down);
        EXPECT_LE(shortBy(window), shortBy(strict));
      }
      if (!found) continue;
      nearer = nearer || !strictFound || shortBy(window) < shortBy(strict);
      EXPECT_TRUE(window.width == onWhiteWindow.width && window.height == onWhiteWindow.height &&
                  window.right == onWhiteWindow.right && window.down == onWhiteWindow.down);
      EXPECT_LE(LargestPart(c.width, c.height, c.angle, filter, window) * 255, 0.5 - 1.0 / 16 + 1e-4);
      EXPECT_EQ(BackgroundDependent(picture.get(), c.angle, grey, window), 0);
      Image uniform = UniformPicture(grey, c.width, c.height);
      EXPECT_EQ(NotTheColour(uniform.get(), c.angle, grey, window), 0);
    }
    EXPECT_TRUE(nearer) << ZEM_FilterName(filter);
  }
}

// Same: the picture's own size, centred on the turn; what lies beyond the
// turned canvas is background.
TEST(CropWindow, SameKeepsThePicturesSizeCentredOnTheTurn) {
  for (const Kind& kind : kKinds) {
    Image picture = RandomPicture(kind, 200, 100, 3);
    for (double angle : kAngles) {
      SCOPED_TRACE(std::string(kind.name) + " at " + std::to_string(angle));
      const ZEM_RotateOptions options = OptionsOf(kind, &kWhite);
      ZEM_Window window{};
      ASSERT_EQ(ZEM_CropWindowWith(picture.get(), angle, &options, ZEM_CROP_SAME, &window), 1);
      EXPECT_EQ(window.width, 200);
      EXPECT_EQ(window.height, 100);
      Image whole(ZEM_RotateWith(picture.get(), angle, &options));
      Image cropped(ZEM_RotateWindow(picture.get(), angle, &options, &window));
      ASSERT_TRUE(whole && cropped);
      ASSERT_EQ(FreeImage_GetWidth(cropped.get()), 200u);
      ASSERT_EQ(FreeImage_GetHeight(cropped.get()), 100u);
      const int canvasWidth = int(FreeImage_GetWidth(whole.get())),
                canvasHeight = int(FreeImage_GetHeight(whole.get()));
      const int left = int(std::floor((canvasWidth - 200) / 2.0)), top = int(std::floor((canvasHeight - 100) / 2.0));
      const int bottom = canvasHeight - (top + 100);
      // A pixel off the canvas is the background: the whole turn's corner.
      const std::uint32_t background = fixtures::PixelAt(whole.get(), 0, 0);
      for (int y = 0; y < 100; y += 7) {
        for (int x = 0; x < 200; x += 5) {
          const int cx = x + left, cy = y + bottom;
          const bool inside = cx >= 0 && cx < canvasWidth && cy >= 0 && cy < canvasHeight;
          const std::uint32_t expected = inside ? fixtures::PixelAt(whole.get(), cx, cy) : background;
          ASSERT_EQ(fixtures::PixelAt(cropped.get(), x, y), expected) << x << "," << y;
        }
      }
    }
  }
}

// Every pixel of a window is the whole turn's pixel at its place, or the
// background off the canvas, whether the turn makes the window's rows
// alone (the classic shears) or is made whole; windows inside the canvas,
// over its edges and off it altogether.
TEST(CropWindow, EveryPixelOfAWindowIsTheWholeTurnsPixel) {
  for (const Kind& kind : kKinds) {
    Image picture = RandomPicture(kind, 150, 90, 21);
    for (double angle : kAngles) {
      SCOPED_TRACE(std::string(kind.name) + " at " + std::to_string(angle));
      ZEM_RotateOptions options = OptionsOf(kind, &kWhite);
      options.threads = 3;
      Image whole(ZEM_RotateWith(picture.get(), angle, &options));
      ASSERT_TRUE(whole);
      const int canvasWidth = int(FreeImage_GetWidth(whole.get())),
                canvasHeight = int(FreeImage_GetHeight(whole.get()));
      const std::uint32_t background = fixtures::PixelAt(whole.get(), 0, 0);
      const ZEM_Window windows[] = {{97, 61, 0, 0},
                                    {40, 30, canvasWidth / 2, -canvasHeight / 2},
                                    {canvasWidth + 9, 20, -3, canvasHeight / 2 - 4},
                                    {25, 25, canvasWidth, 0}};
      for (const ZEM_Window& window : windows) {
        Image cropped(ZEM_RotateWindow(picture.get(), angle, &options, &window));
        ASSERT_TRUE(cropped);
        const int left = int(std::floor((canvasWidth - window.width) / 2.0)) + window.right;
        const int top = int(std::floor((canvasHeight - window.height) / 2.0)) + window.down;
        const int bottom = canvasHeight - (top + window.height);
        for (int y = 0; y < window.height; ++y) {
          for (int x = 0; x < window.width; ++x) {
            const int cx = x + left, cy = y + bottom;
            const bool inside = cx >= 0 && cx < canvasWidth && cy >= 0 && cy < canvasHeight;
            const std::uint32_t expected = inside ? fixtures::PixelAt(whole.get(), cx, cy) : background;
            ASSERT_EQ(fixtures::PixelAt(cropped.get(), x, y), expected)
                << window.width << "x" << window.height << " moved " << window.right << "," << window.down << " at "
                << x << "," << y;
          }
        }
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
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(fixtures::PixelAt(cropped.get(), x, y), fixtures::PixelAt(whole.get(), x, y));
  }
  ASSERT_EQ(ZEM_CropWindowFor(picture.get(), 180, ZEM_CROP_LARGEST, &window), 1);
  EXPECT_EQ(window.width, 30);
  EXPECT_EQ(window.height, 20);
  ASSERT_EQ(ZEM_CropWindowFor(picture.get(), 0, ZEM_CROP_LARGEST, &window), 1);
  EXPECT_EQ(window.width, 30);
  EXPECT_EQ(window.height, 20);
}

TEST(CropWindow, NothingToCropIsRefused) {
  ZEM_Window window{5, 5, 0, 0};
  Image picture = fixtures::RandomImage(10, 10, 8, 1);
  EXPECT_EQ(ZEM_CropWindowFor(nullptr, 10, ZEM_CROP_SAME, &window), 0);
  EXPECT_EQ(ZEM_CropWindowFor(picture.get(), NAN, ZEM_CROP_SAME, &window), 0);
  EXPECT_EQ(ZEM_CropWindowFor(picture.get(), 10, ZEM_CropKind(9), &window), 0);
  // A picture the shears do not turn, and one too small to hold a pixel
  // clear of the background.
  Image fourBit = fixtures::RandomImage(10, 10, 4, 1);
  EXPECT_EQ(ZEM_CropWindowFor(fourBit.get(), 10, ZEM_CROP_LARGEST, &window), 0);
  Image tiny = fixtures::RandomImage(2, 2, 24, 1);
  EXPECT_EQ(ZEM_CropWindowFor(tiny.get(), 30, ZEM_CROP_LARGEST, &window), 0);
  EXPECT_EQ(window.width, 5);
  const ZEM_Window empty{0, 4, 0, 0};
  EXPECT_EQ(ZEM_RotateWindow(picture.get(), 10, nullptr, &empty), nullptr);
}

}  // namespace
