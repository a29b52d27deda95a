// Animated GIFs written as GIFs: every frame as the input shows it (stored
// whole, or smaller than the screen over what the frames before it left),
// turned, with its own delay and the animation's loop count.
#include "support/fixtures.h"
#include "support/program_folder.h"

#include "zem_rotate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using fixtures::Image;

namespace {

using CliGif = ProgramFolder;

const unsigned kWidth = 14, kHeight = 10;  // the screen
const BYTE kClear = 7;                     // every frame's see-through entry

// What a GIF does with a frame once it has been shown.
enum Disposal : BYTE { kLeave = 1, kBackground = 2, kPrevious = 3 };

struct Frame {
  unsigned left, top, width, height;
  Disposal disposal;
};

// A full first frame, then frames smaller than the screen whose clear
// pixels show what lies under them: one put back as it was once shown, one
// cleared to the background (which the next frames leave partly clear).
const Frame kFrames[] = {{0, 0, 14, 10, kLeave},
                         {3, 2, 5, 4, kPrevious},
                         {7, 4, 6, 5, kBackground},
                         {1, 1, 4, 4, kLeave},
                         {9, 0, 5, 3, kLeave}};

RGBQUAD Colour(BYTE red, BYTE green, BYTE blue) {
  RGBQUAD colour{};
  colour.rgbRed = red;
  colour.rgbGreen = green;
  colour.rgbBlue = blue;
  return colour;
}

const RGBQUAD kPalette[8] = {Colour(200, 30, 30),  Colour(30, 160, 40), Colour(20, 40, 200),  Colour(230, 210, 40),
                             Colour(120, 60, 150), Colour(10, 10, 10),  Colour(90, 200, 210), Colour(0, 0, 0)};

// An animation of the frames above: stored as they are or each as the
// full screen it shows; see-through here and there, or opaque throughout
// (its frames then cover what they do not change, and the one that would
// clear the background puts back what was there instead).
struct Animation {
  bool subFrames, seeThrough;
};

Disposal DisposalOf(const Frame& frame, const Animation& animation) {
  return animation.seeThrough || frame.disposal != kBackground ? frame.disposal : kPrevious;
}

// The entry frame `f` has at (x, y) of its own rectangle; the first frame
// is opaque, the others of a see-through animation clear here and there.
BYTE EntryOf(std::size_t f, unsigned x, unsigned y, const Animation& animation) {
  return f == 0 ? BYTE((x + 2 * y) % 7) : BYTE((x + 2 * y + f) % (animation.seeThrough ? 8 : 7));
}

// Entries of the screen, row by row from the top.
using Screen = std::vector<BYTE>;

// What a viewer shows after each of the first `count` frames: the screen
// clear at first, each frame's opaque pixels laid over it, then the frame
// left, cleared or put back as its disposal says.
std::vector<Screen> Shown(std::size_t count, const Animation& animation) {
  std::vector<Screen> shown;
  Screen screen(kWidth * kHeight, kClear);
  for (std::size_t f = 0; f < count; ++f) {
    const Frame& frame = kFrames[f];
    const Screen before = screen;
    for (unsigned y = 0; y < frame.height; ++y) {
      for (unsigned x = 0; x < frame.width; ++x) {
        BYTE& pixel = screen[(frame.top + y) * kWidth + frame.left + x];
        const BYTE entry = EntryOf(f, x, y, animation);
        if (entry != kClear) pixel = entry;
      }
    }
    shown.push_back(screen);
    const Disposal disposal = DisposalOf(frame, animation);
    if (disposal == kPrevious) screen = before;
    for (unsigned y = 0; disposal == kBackground && y < frame.height; ++y) {
      for (unsigned x = 0; x < frame.width; ++x) screen[(frame.top + y) * kWidth + frame.left + x] = kClear;
    }
  }
  return shown;
}

// A palette picture of `entries` (row by row from the top) with the
// palette above, its entry kClear see-through, or white when `seeThrough`
// is false.
Image PalettePicture(unsigned width, unsigned height, const Screen& entries, bool seeThrough) {
  Image picture(FreeImage_Allocate(int(width), int(height), 8));
  for (unsigned y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(picture.get(), int(height - 1 - y));
    for (unsigned x = 0; x < width; ++x) row[x] = entries[y * width + x];
  }
  std::copy(kPalette, kPalette + 8, FreeImage_GetPalette(picture.get()));
  if (!seeThrough) {
    FreeImage_GetPalette(picture.get())[kClear] = Colour(255, 255, 255);
    return picture;
  }
  BYTE table[8] = {255, 255, 255, 255, 255, 255, 255, 255};
  table[kClear] = 0;
  FreeImage_SetTransparencyTable(picture.get(), table, 8);
  return picture;
}

template <typename Value>
void SetTag(FIBITMAP* frame, const char* key, FREE_IMAGE_MDTYPE type, Value value) {
  FITAG* tag = FreeImage_CreateTag();
  FreeImage_SetTagKey(tag, key);
  FreeImage_SetTagType(tag, type);
  FreeImage_SetTagCount(tag, 1);
  FreeImage_SetTagLength(tag, sizeof value);
  FreeImage_SetTagValue(tag, &value);
  FreeImage_SetMetadata(FIMD_ANIMATION, frame, key, tag);
  FreeImage_DeleteTag(tag);
}

// Gives `frame` its place, disposal and delay (and, for the first, the
// library's count of showings, 3: the animation played and looped twice).
void SetTiming(FIBITMAP* frame, std::size_t f, unsigned left, unsigned top, Disposal disposal, unsigned delay) {
  SetTag(frame, "FrameLeft", FIDT_SHORT, WORD(left));
  SetTag(frame, "FrameTop", FIDT_SHORT, WORD(top));
  SetTag(frame, "DisposalMethod", FIDT_BYTE, BYTE(disposal));
  SetTag(frame, "FrameTime", FIDT_LONG, DWORD(delay * 10));  // milliseconds
  if (f == 0) SetTag(frame, "Loop", FIDT_LONG, DWORD(3));
}

// Writes `animation`, one frame per delay (in centiseconds), to `path`; a
// full frame is cleared before the next.
bool WriteAnimation(const std::string& path, const std::vector<unsigned>& delays, const Animation& animation) {
  FIMULTIBITMAP* book = FreeImage_OpenMultiBitmap(FIF_GIF, path.c_str(), TRUE, FALSE, FALSE, 0);
  if (!book) return false;
  const std::vector<Screen> shown = Shown(delays.size(), animation);
  for (std::size_t f = 0; f < delays.size(); ++f) {
    const Frame& frame = kFrames[f];
    Image stored;
    if (animation.subFrames) {
      Screen entries;
      for (unsigned y = 0; y < frame.height; ++y) {
        for (unsigned x = 0; x < frame.width; ++x) entries.push_back(EntryOf(f, x, y, animation));
      }
      // The opaque first frame without a see-through entry, as optimisers store it.
      stored = PalettePicture(frame.width, frame.height, entries, animation.seeThrough && f > 0);
      SetTiming(stored.get(), f, frame.left, frame.top, DisposalOf(frame, animation), delays[f]);
    } else {
      stored = PalettePicture(kWidth, kHeight, shown[f], animation.seeThrough);
      SetTiming(stored.get(), f, 0, 0, kBackground, delays[f]);
    }
    FreeImage_AppendPage(book, stored.get());
  }
  return FreeImage_CloseMultiBitmap(book, 0) != 0;
}

// A pixel as a viewer shows it: 0 where see-through, else opaque RGB.
std::uint32_t Shade(const RGBQUAD& colour, bool clear) {
  if (clear) return 0;
  return 0xFF000000u | std::uint32_t(colour.rgbRed) << 16 | std::uint32_t(colour.rgbGreen) << 8 | colour.rgbBlue;
}

// The shades of a palette or 32-bit picture, bottom row first.
std::vector<std::uint32_t> Shades(FIBITMAP* picture) {
  std::vector<std::uint32_t> shades;
  const BYTE* table = FreeImage_GetTransparencyTable(picture);
  const unsigned entries = FreeImage_GetTransparencyCount(picture);
  for (unsigned y = 0; y < FreeImage_GetHeight(picture); ++y) {
    const BYTE* row = FreeImage_GetScanLine(picture, int(y));
    for (unsigned x = 0; x < FreeImage_GetWidth(picture); ++x) {
      if (FreeImage_GetBPP(picture) == 32) {
        const BYTE* p = row + 4 * x;
        shades.push_back(Shade(Colour(p[FI_RGBA_RED], p[FI_RGBA_GREEN], p[FI_RGBA_BLUE]), p[FI_RGBA_ALPHA] == 0));
      } else {
        shades.push_back(Shade(FreeImage_GetPalette(picture)[row[x]], row[x] < entries && table[row[x]] == 0));
      }
    }
  }
  return shades;
}

// The shades of `screen` turned by `angle`: a quarter turn by moving each
// pixel where it goes, any other angle as the engine turns the palette
// picture (by whole pixels, its corners see-through, or white).
std::vector<std::uint32_t> Turned(const Screen& screen, bool seeThrough, int angle, unsigned& width, unsigned& height) {
  const Image picture = PalettePicture(kWidth, kHeight, screen, seeThrough);
  if (angle % 90 != 0) {
    const Image turned(ZEM_RotateClassic(picture.get(), angle));
    width = FreeImage_GetWidth(turned.get());
    height = FreeImage_GetHeight(turned.get());
    return Shades(turned.get());
  }
  const std::vector<std::uint32_t> stored = Shades(picture.get());
  const bool onItsSide = angle / 90 % 2 != 0;
  width = onItsSide ? kHeight : kWidth;
  height = onItsSide ? kWidth : kHeight;
  std::vector<std::uint32_t> shades;
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      int sx = 0, sy = 0;
      fixtures::QuarterTurnSource(angle / 90, int(kWidth), int(kHeight), int(x), int(y), sx, sy);
      shades.push_back(stored[unsigned(sy) * kWidth + unsigned(sx)]);
    }
  }
  return shades;
}

// The frames of the GIF at `path` as the library's player shows them.
std::vector<Image> Played(const std::string& path) {
  std::vector<Image> frames;
  FIMULTIBITMAP* book = FreeImage_OpenMultiBitmap(FIF_GIF, path.c_str(), FALSE, TRUE, FALSE, GIF_PLAYBACK);
  for (int i = 0; book && i < FreeImage_GetPageCount(book); ++i) {
    FIBITMAP* frame = FreeImage_LockPage(book, i);
    frames.emplace_back(frame ? FreeImage_Clone(frame) : nullptr);
    if (frame) FreeImage_UnlockPage(book, frame, FALSE);
  }
  if (book) FreeImage_CloseMultiBitmap(book, 0);
  return frames;
}

// An animation tag of the stored frame `i` of the GIF at `path`, or -1.
long StoredTag(const std::string& path, int i, const char* key) {
  FIMULTIBITMAP* book = FreeImage_OpenMultiBitmap(FIF_GIF, path.c_str(), FALSE, TRUE, FALSE, 0);
  if (!book) return -1;
  long value = -1;
  FIBITMAP* frame = FreeImage_LockPage(book, i);
  FITAG* tag = nullptr;
  if (frame && FreeImage_GetMetadata(FIMD_ANIMATION, frame, key, &tag) && FreeImage_GetTagType(tag) == FIDT_LONG) {
    value = long(*static_cast<const DWORD*>(FreeImage_GetTagValue(tag)));
  }
  if (frame) FreeImage_UnlockPage(book, frame, FALSE);
  FreeImage_CloseMultiBitmap(book, 0);
  return value;
}

bool Installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null").c_str()) == 0;
}

TEST_F(CliGif, EveryFrameIsTurnedAsShownWithItsDelayAndTheLoopCount) {
  const bool gifsicle = Installed("gifsicle"), identify = Installed("identify");
  const std::vector<std::vector<unsigned>> timings = {{20, 7, 30}, {7, 10, 20, 30, 10}};  // centiseconds
  const Animation animations[] = {{false, true}, {true, true}, {true, false}};
  for (const Animation& animation : animations) {
    for (const std::vector<unsigned>& delays : timings) {
      ASSERT_TRUE(WriteAnimation(Path("moving.gif"), delays, animation));
      const std::vector<Screen> shown = Shown(delays.size(), animation);
      std::string info = "loop count 2\n", times;
      for (unsigned delay : delays) {
        std::ostringstream seconds;
        seconds.precision(2);
        seconds << std::fixed << delay / 100.0;
        info += "delay " + seconds.str() + "s\n";
        times += std::to_string(delay) + " ";
      }
      for (const int angle : {0, 15, 90}) {
        SCOPED_TRACE(std::to_string(delays.size()) + (animation.subFrames ? " sub-frames" : " full frames") +
                     (animation.seeThrough ? " see-through" : " opaque") + ", turned by " + std::to_string(angle));
        const Outcome run = Zem({"-o", "turned.gif", "moving.gif", std::to_string(angle)});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::vector<Image> played = Played(Path("turned.gif"));
        ASSERT_EQ(played.size(), delays.size());
        for (std::size_t f = 0; f < delays.size(); ++f) {
          SCOPED_TRACE("frame " + std::to_string(f + 1));
          unsigned width = 0, height = 0;
          const std::vector<std::uint32_t> expected = Turned(shown[f], animation.seeThrough, angle, width, height);
          ASSERT_TRUE(played[f]);
          EXPECT_EQ(FreeImage_GetWidth(played[f].get()), width);
          EXPECT_EQ(FreeImage_GetHeight(played[f].get()), height);
          EXPECT_EQ(Shades(played[f].get()), expected);
          EXPECT_EQ(StoredTag(Path("turned.gif"), int(f), "FrameTime"), long(delays[f]) * 10);
        }
        EXPECT_EQ(StoredTag(Path("turned.gif"), 0, "Loop"), 3);
        const std::string file = "'" + Path("turned.gif") + "'";
        if (gifsicle) {
          EXPECT_EQ(
              fixtures::CommandOutput("gifsicle --info " + file + " | grep -oE 'loop count [0-9]+|delay [0-9.]+s'"),
              info);
        }
        if (identify) { EXPECT_EQ(fixtures::CommandOutput("identify -format '%T ' " + file), times); }
      }
    }
  }
}

// Frames whose palettes together hold more colours than a GIF frame can:
// the composed frame goes through the library's colour quantization, its
// see-through pixels kept, every other pixel near its colour.
TEST_F(CliGif, AFrameOfMoreThan256ColoursIsQuantized) {
  const unsigned width = 20, height = 16;
  FIMULTIBITMAP* animation = FreeImage_OpenMultiBitmap(FIF_GIF, Path("many.gif").c_str(), TRUE, FALSE, FALSE, 0);
  ASSERT_TRUE(animation);
  // 256 colours, entry 255 see-through, each entry once in the first 256
  // pixels from the top; then a 4 x 3 frame of 12 new colours over
  // pixels that repeat entries met above.
  Image first(FreeImage_Allocate(int(width), int(height), 8));
  for (unsigned i = 0; i < 256; ++i) FreeImage_GetPalette(first.get())[i] = Colour(BYTE(i), BYTE(255 - i), BYTE(i * 7));
  for (unsigned p = 0; p < width * height; ++p) {
    FreeImage_GetScanLine(first.get(), int(height - 1 - p / width))[p % width] = BYTE(p % 256);
  }
  FreeImage_SetTransparentIndex(first.get(), 255);
  SetTiming(first.get(), 0, 0, 0, kLeave, 10);
  Image patch(FreeImage_Allocate(4, 3, 8));
  for (unsigned i = 0; i < 12; ++i) {
    FreeImage_GetPalette(patch.get())[i] = Colour(BYTE(20 * i), BYTE(20 * i), BYTE(60 + 10 * i));
    FreeImage_GetScanLine(patch.get(), int(2 - i / 4))[i % 4] = BYTE(i);
  }
  SetTiming(patch.get(), 1, 16, 13, kLeave, 20);
  FreeImage_AppendPage(animation, first.get());
  FreeImage_AppendPage(animation, patch.get());
  ASSERT_TRUE(FreeImage_CloseMultiBitmap(animation, 0));

  const Outcome run = Zem({"-o", "turned.gif", "many.gif", "0"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Image> before = Played(Path("many.gif")), after = Played(Path("turned.gif"));
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(Shades(after[0].get()), Shades(before[0].get()));  // 255 colours and a clear entry: kept
  const std::vector<std::uint32_t> composed = Shades(before[1].get()), quantized = Shades(after[1].get());
  ASSERT_EQ(quantized.size(), composed.size());
  int clear = 0, worst = 0;
  for (std::size_t p = 0; p < composed.size(); ++p) {
    EXPECT_EQ(quantized[p] == 0, composed[p] == 0) << p;
    clear += composed[p] == 0;
    for (int shift = 0; shift < 24 && composed[p] != 0; shift += 8) {
      worst = std::max(worst, std::abs(int(composed[p] >> shift & 0xFF) - int(quantized[p] >> shift & 0xFF)));
    }
  }
  EXPECT_EQ(clear, 1);
  EXPECT_LE(worst, 24);
}

}  // namespace
