// Fuzzes ZEM_RotateOnBackground and ZEM_Orient with pictures described by
// the input bytes: sample type and depth, palette, background, size, angle
// (any double, NaN and infinities included) and pixel bytes (so
// floating-point samples take every value, NaN and infinities too). Checks
// what can be checked cheaply: that the result is what
// ZEM_RotationPathOnBackground said it would be, of the source's type and
// depth, that ZEM_RotationBytes counts at least its pixels, and that an
// orientation keeps the pixel count. The largest crop window of a turn by
// the shears of a small picture lies on the canvas and holds the same bytes
// on a black and on a white background. A turn made a run of rows at a
// time gives the whole turn's rows. ZEM_FindSkew and
// ZEM_FindSkewAndOrientation agree and keep to their ranges.
#include "zem_rotate.h"

#include <FreeImage.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  double Double() {
    uint8_t bytes[8];
    for (uint8_t& b : bytes) b = Byte();
    double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }
};

void Check(bool condition) {
  if (!condition) std::abort();
}

// Every sample type and depth the library can make, the engine's own
// among them and a few it refuses.
struct Kind {
  FREE_IMAGE_TYPE type;
  unsigned bpp;
};
const Kind kKinds[] = {
    {FIT_BITMAP, 1},    {FIT_BITMAP, 4}, {FIT_BITMAP, 8},  {FIT_BITMAP, 16}, {FIT_BITMAP, 24}, {FIT_BITMAP, 32},
    {FIT_UINT16, 16},   {FIT_INT16, 16}, {FIT_UINT32, 32}, {FIT_INT32, 32},  {FIT_FLOAT, 32},  {FIT_DOUBLE, 64},
    {FIT_COMPLEX, 128}, {FIT_RGB16, 48}, {FIT_RGBA16, 64}, {FIT_RGBF, 96},   {FIT_RGBAF, 128},
};

// The bytes of an integer sample of `type`; 0 for floating point.
unsigned IntegerSampleBytes(FREE_IMAGE_TYPE type) {
  switch (type) {
    case FIT_BITMAP: return 1;
    case FIT_UINT16:
    case FIT_INT16:
    case FIT_RGB16:
    case FIT_RGBA16: return 2;
    case FIT_UINT32:
    case FIT_INT32: return 4;
    default: return 0;
  }
}

// Whether two rows of integer samples of `bytes` bytes each (signed or
// not) differ by at most one step anywhere.
bool WithinAStep(const BYTE* a, const BYTE* b, unsigned rowBytes, unsigned bytes, bool isSigned) {
  for (unsigned i = 0; i + bytes <= rowBytes; i += bytes) {
    long long x = 0, y = 0;
    for (unsigned k = bytes; k-- > 0;) {
      x = x * 256 + a[i + k];
      y = y * 256 + b[i + k];
    }
    if (isSigned && bytes < 8) {
      const long long half = 1LL << (8 * bytes - 1);
      if (x >= half) x -= 2 * half;
      if (y >= half) y -= 2 * half;
    }
    if (x - y > 1 || y - x > 1) return false;
  }
  return true;
}

// The largest crop window of `source` turned by `angle` with `filter`: for
// a turn by the shears, on the canvas and free of the background (the same
// bytes on black and on white, but that a kernel's faintest taps may tip
// an integer sample's rounding by a step); for a quarter turn or copy, the
// whole canvas.
// The sinc filter's shifts take whole lines: its window is clear of the
// background but for that faint ringing, and only its place is checked.
void CheckCropWindow(FIBITMAP* source, double angle, ZEM_Filter filter) {
  const ZEM_Colour black{0, 0, 0, 255}, white{255, 255, 255, 255};
  ZEM_RotateOptions onBlack{}, onWhite{};
  onBlack.background = &black;
  onWhite.background = &white;
  onBlack.filter = onWhite.filter = filter;
  const ZEM_RotationPath path = ZEM_RotationPathOnBackground(source, angle, &black);
  ZEM_Window window{};
  const int found = ZEM_CropWindowWith(source, angle, &onBlack, ZEM_CROP_LARGEST, &window);
  if (path > ZEM_ROTATE_SHEARS || std::isnan(angle)) {  // a NaN angle copies, but has no window
    Check(!found);
    return;
  }
  if (path != ZEM_ROTATE_SHEARS) Check(found);
  if (!found) return;  // a picture too small to hold a pixel clear of the background
  FIBITMAP* whole = ZEM_RotateWith(source, angle, &onBlack);
  Check(whole != nullptr);
  const int canvasWidth = int(FreeImage_GetWidth(whole)), canvasHeight = int(FreeImage_GetHeight(whole));
  Check(window.width >= 1 && window.height >= 1 && window.width <= canvasWidth && window.height <= canvasHeight);
  if (path != ZEM_ROTATE_SHEARS) Check(window.width == canvasWidth && window.height == canvasHeight);
  // Off the canvas a window is background, which differs between the two.
  const int left = (canvasWidth - window.width) / 2 + window.right;
  const int top = (canvasHeight - window.height) / 2 + window.down;
  Check(left >= 0 && top >= 0 && left + window.width <= canvasWidth && top + window.height <= canvasHeight);
  FreeImage_Unload(whole);
  if (filter == ZEM_FILTER_SINC) return;
  FIBITMAP* a = ZEM_RotateWindow(source, angle, &onBlack, &window);
  FIBITMAP* b = ZEM_RotateWindow(source, angle, &onWhite, &window);
  Check(a && b);
  const unsigned rowBytes = FreeImage_GetLine(a);
  // Samples of a kernel's turn that may differ by a step: integers, not
  // palette indices (whose pictures are moved by whole pixels).
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(a);
  const bool palette = type == FIT_BITMAP && FreeImage_GetColorType(a) == FIC_PALETTE;
  const unsigned step = filter != ZEM_FILTER_CLASSIC && !palette ? IntegerSampleBytes(type) : 0;
  const bool isSigned = type == FIT_INT16 || type == FIT_INT32;
  for (int y = 0; y < window.height; ++y) {
    const BYTE* rowA = FreeImage_GetScanLine(a, y);
    const BYTE* rowB = FreeImage_GetScanLine(b, y);
    if (FreeImage_GetBPP(a) == 1) {
      for (int x = 0; x < window.width; ++x) Check(((rowA[x >> 3] ^ rowB[x >> 3]) & (0x80 >> (x & 7))) == 0);
    } else if (step > 0) {
      Check(WithinAStep(rowA, rowB, FreeImage_GetWidth(a) * (FreeImage_GetBPP(a) / 8), step, isSigned));
    } else {
      Check(std::memcmp(rowA, rowB, rowBytes) == 0);
    }
  }
  FreeImage_Unload(a);
  FreeImage_Unload(b);
}

// A turn by the classic shears made a run of rows at a time: planned
// exactly when the turn is the classic shears', of the result's size, and
// a run of `rows` rows from `top` the whole turn's rows (integer samples
// byte for byte; floating-point ones may differ in a NaN's bits alone).
void CheckRuns(FIBITMAP* source, double angle, const ZEM_Colour* background, FIBITMAP* whole, int top, int rows) {
  ZEM_RotateOptions options{};
  options.background = background;
  ZEM_Rows* plan = ZEM_StartRows(source, angle, &options);
  // Every classic turn is made by rows: copies and quarter turns as well as the shears.
  Check((plan != nullptr) == (ZEM_RotationPathOnBackground(source, angle, background) <= ZEM_ROTATE_SHEARS));
  if (!plan) return;
  int width = 0, height = 0;
  Check(ZEM_RowsSize(plan, &width, &height) == 1);
  Check(unsigned(width) == FreeImage_GetWidth(whole) && unsigned(height) == FreeImage_GetHeight(whole));
  top %= height;
  rows = 1 + rows % (height - top);
  FIBITMAP* run = ZEM_RowsPicture(plan, rows);
  Check(run && ZEM_MakeRows(plan, top, run) == 1);
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(whole);
  const bool real = type == FIT_FLOAT || type == FIT_DOUBLE || type == FIT_RGBF || type == FIT_RGBAF;
  const unsigned bits = FreeImage_GetWidth(whole) * FreeImage_GetBPP(whole);
  for (int row = 0; row < rows && !real; ++row) {
    const BYTE* a = FreeImage_GetScanLine(whole, height - 1 - (top + row));
    const BYTE* b = FreeImage_GetScanLine(run, rows - 1 - row);
    Check(std::memcmp(a, b, bits / 8) == 0);
    if (bits % 8) Check(((a[bits / 8] ^ b[bits / 8]) & BYTE(0xFF00 >> (bits % 8))) == 0);
  }
  FreeImage_Unload(run);
  ZEM_EndRows(plan);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const Kind kind = kKinds[in.Byte() % (sizeof kKinds / sizeof kKinds[0])];
  const uint8_t paletteKind = in.Byte();
  // The background: the picture's own, transparent, a grey, or a colour
  // that is partly see-through.
  const uint8_t backgroundKind = in.Byte();
  const BYTE shade = BYTE(backgroundKind >> 2);
  const ZEM_Colour colours[] = {{0, 0, 0, 0},
                                {0, 0, 0, 0},
                                {shade, shade, shade, 255},
                                {BYTE(shade * 4), BYTE(255 - shade), shade, BYTE(shade | 1)}};
  const ZEM_Colour* background = backgroundKind % 4 == 0 ? nullptr : &colours[backgroundKind % 4];
  const int width = 1 + (in.Byte() | (in.Byte() << 8)) % 300;
  const int height = 1 + (in.Byte() | (in.Byte() << 8)) % 300;
  const double angle = in.Double();

  FIBITMAP* source = FreeImage_AllocateT(kind.type, width, height, int(kind.bpp), 0, 0, 0);
  if (!source) return 0;

  // Palette: grey ramp, inverted ramp, or colours from the input.
  if (RGBQUAD* palette = FreeImage_GetPalette(source)) {
    const unsigned entries = FreeImage_GetColorsUsed(source);
    for (unsigned i = 0; i < entries; ++i) {
      const BYTE level = BYTE(entries == 2 ? i * 255 : i * 255 / (entries - 1));
      switch (paletteKind % 3) {
        case 0: palette[i] = {level, level, level, 0}; break;
        case 1: palette[i] = {BYTE(255 - level), BYTE(255 - level), BYTE(255 - level), 0}; break;
        default: palette[i] = {in.Byte(), in.Byte(), in.Byte(), in.Byte()}; break;
      }
    }
  }
  // Pixels, padding included, from the rest of the input, repeated.
  const unsigned pitch = FreeImage_GetPitch(source);
  const size_t rest = in.size - in.at;
  size_t k = 0;
  for (int y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(source, y);
    for (unsigned i = 0; i < pitch; ++i, ++k) row[i] = rest ? in.data[in.at + k % rest] : BYTE(k);
  }

  // The engine says what it will do; the result must bear it out.
  const ZEM_RotationPath path = ZEM_RotationPathOnBackground(source, angle, background);
  const unsigned long long bytes = ZEM_RotationBytes(source, angle, background);
  FIBITMAP* result = ZEM_RotateOnBackground(source, angle, background);
  Check((bytes == 0) == (path > ZEM_ROTATE_SHEARS));
  if (result) {
    Check(bytes >= static_cast<unsigned long long>(FreeImage_GetPitch(result)) * FreeImage_GetHeight(result));
  }
  const unsigned w = unsigned(width), h = unsigned(height);
  switch (path) {
    case ZEM_ROTATE_COPY: Check(result && FreeImage_GetWidth(result) == w && FreeImage_GetHeight(result) == h); break;
    case ZEM_ROTATE_EXACT:
      Check(result != nullptr);
      Check((FreeImage_GetWidth(result) == w && FreeImage_GetHeight(result) == h) ||
            (FreeImage_GetWidth(result) == h && FreeImage_GetHeight(result) == w));
      break;
    case ZEM_ROTATE_SHEARS:
      // Pictures this small always fit in memory.
      Check(result && FreeImage_GetWidth(result) >= 1 && FreeImage_GetHeight(result) >= 1);
      break;
    default: Check(!result); break;
  }
  if (result) {
    Check(FreeImage_GetBPP(result) == kind.bpp && FreeImage_GetImageType(result) == kind.type);
    CheckRuns(source, angle, background, result, in.Byte() | in.Byte() << 8, in.Byte() | in.Byte() << 8);
    FreeImage_Unload(result);
  }

  // On small pictures only, as it turns each three times more.
  if (width <= 64 && height <= 64) CheckCropWindow(source, angle, ZEM_Filter(paletteKind / 3 % ZEM_FilterCount()));

  // The skew and which way is up, of whatever the picture shows: the two
  // calls agree, and a finding lies in its ranges.
  ZEM_PageFinding finding{};
  const ZEM_SkewResult found = ZEM_FindSkewAndOrientation(source, &finding);
  double skew = 0;
  Check(ZEM_FindSkew(source, &skew) == found);
  if (found == ZEM_SKEW_FOUND) {
    Check(skew == finding.angle && std::fabs(skew) <= 45 && finding.confidence >= 10);
    Check(finding.quarter_turn == ZEM_ORIENTATION_UNSURE ||
          (finding.quarter_turn >= 0 && finding.quarter_turn <= 270 && finding.quarter_turn % 90 == 0));
  }

  // Orientations move every picture the engine turns by quarter turns.
  const int orientation = int(std::fmod(std::fabs(std::isfinite(angle) ? angle : 0.0), 10.0));
  FIBITMAP* seen = ZEM_Orient(source, orientation);
  const bool moves = orientation >= 1 && orientation <= 8 && ZEM_RotationPathFor(source, 90.0) != ZEM_REFUSE_TYPE;
  Check((seen != nullptr) == moves);
  if (seen) {
    Check(FreeImage_GetWidth(seen) * FreeImage_GetHeight(seen) == w * h);
    Check(FreeImage_GetBPP(seen) == kind.bpp && FreeImage_GetImageType(seen) == kind.type);
    FreeImage_Unload(seen);
  }
  FreeImage_Unload(source);
  return 0;
}
