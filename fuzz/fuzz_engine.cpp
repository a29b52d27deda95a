// Fuzzes ZEM_RotateClassic with pictures described by the input bytes:
// depth, palette, sample type, size, angle (any double, NaN and infinities
// included) and pixel bytes. Checks what can be checked cheaply: the
// result's presence, depth, type and size.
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

bool IsZeroOrNaN(double angle) { return !(angle < 0 || angle > 0); }

// How many quarter turns (clockwise) the engine takes out of a user angle,
// and whether anything is left for the shears; the reduction is redone here
// as the engine does it, in double precision, so that angles a rounding
// away from a quarter turn are judged alike.
int QuarterTurns(double angle, bool& sheared) {
  double reduced = std::fmod(angle * -1.0, 360.0);
  if (reduced < 0) reduced += 360.0;
  int turns = 0;
  double residual = reduced;
  if (reduced > 45 && reduced <= 135) { turns = 1; residual = reduced - 90; }
  else if (reduced > 135 && reduced <= 225) { turns = 2; residual = reduced - 180; }
  else if (reduced > 225 && reduced <= 315) { turns = 3; residual = reduced - 270; }
  sheared = residual != 0;
  return turns;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  static const unsigned kDepths[] = {1, 4, 8, 16, 24, 32};
  const unsigned bpp = kDepths[in.Byte() % 6];
  const uint8_t paletteKind = in.Byte();
  const uint8_t typeKind = in.Byte();
  const int width = 1 + (in.Byte() | (in.Byte() << 8)) % 300;
  const int height = 1 + (in.Byte() | (in.Byte() << 8)) % 300;
  const double angle = in.Double();

  FREE_IMAGE_TYPE type = FIT_BITMAP;
  if (bpp == 32 && typeKind % 4 == 1) type = FIT_FLOAT;
  if (bpp == 32 && typeKind % 4 == 2) type = FIT_UINT32;
  if (bpp == 16 && typeKind % 4 == 1) type = FIT_UINT16;
  FIBITMAP* source = FreeImage_AllocateT(type, width, height, bpp, 0, 0, 0);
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

  FIBITMAP* result = ZEM_RotateClassic(source, angle);
  const bool supported = bpp == 1 || bpp == 8 || bpp == 24 || bpp == 32;
  if (IsZeroOrNaN(angle)) {
    Check(result && FreeImage_GetWidth(result) == unsigned(width) && FreeImage_GetHeight(result) == unsigned(height));
  } else if (!supported || std::isinf(angle)) {
    Check(!result);
  } else if (type != FIT_BITMAP) {
    bool sheared = false;
    QuarterTurns(angle, sheared);
    Check(sheared == (result == nullptr));
  } else {
    Check(result != nullptr);
  }
  if (result) {
    Check(FreeImage_GetBPP(result) == bpp && FreeImage_GetImageType(result) == type);
    Check(FreeImage_GetWidth(result) >= 1 && FreeImage_GetHeight(result) >= 1);
    bool sheared = false;
    const int turns = IsZeroOrNaN(angle) ? 0 : QuarterTurns(angle, sheared);
    if (!sheared) Check(FreeImage_GetWidth(result) == unsigned(turns % 2 ? height : width));
    FreeImage_Unload(result);
  }
  FreeImage_Unload(source);
  return 0;
}
