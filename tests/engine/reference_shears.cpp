/*
 * Turns a picture by three plain shears, rows, columns, then rows again, as a direct model to hold
 * the engine's results against. RotateByShears chooses the background and, for varying alpha,
 * multiplies the colours by alpha before the turn and divides afterwards. RotateByShearsOn works
 * out the sizes and the displacement of each row and column, which SplitShift cuts into an offset
 * and a weight for ShearRow and ShearColumn. Byte bitmaps push a carry from pixel to pixel, while
 * other types fetch two neighbouring source samples for each result; both use the same blend.
 */
#include "engine/reference_shears.h"

#include "background.h"
#include "transparency.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace reference {
namespace {

// Pixels run from the high bit down: pixel 10 is in byte 1 under mask 0x20.
bool GetBit(const BYTE* row, int x) { return (row[x / 8] & (0x80 >> (x % 8))) != 0; }

void PutBit(BYTE* row, int x, bool on) {
  if (on) row[x / 8] |= BYTE(0x80 >> (x % 8));
  else row[x / 8] &= BYTE(~(0x80 >> (x % 8)));
}

// Whole pixels to move, and the share of each pixel, in 256ths, that passes on to the next.
// SplitShift keeps the weight within 1 to 255, so the shears' & 0xFF leaves it unchanged.
struct Shift {
  int offset, weight;
};

// Taking the floor keeps the fraction non-negative in both directions: 2.25 gives offset 2 and
// weight int(0.25 x 255 + 1) = 64, and -0.5 gives offset -1 and weight 128.
Shift SplitShift(double d, bool wholePixels) {
  // Halves round upwards: 2.5 moves 3 and -2.5 moves -2. Weight 1 mixes no byte samples, since 255
  // x 1 / 256 is 0.
  if (wholePixels) return {int(std::floor(d + 0.5)), 1};
  Shift shift{int(std::floor(d)), 0};
  shift.weight = int((d - shift.offset) * 255.0 + 1.0);
  // A tiny negative d such as -1e-20 has floor -1 and a difference that rounds to exactly 1.0,
  // giving 256. The shears' & 0xFF would turn that into 0 and leave the move one pixel off.
  if (shift.weight == 256) shift = {shift.offset + 1, 1};
  return shift;
}

// Samples that are not bytes, one sample at a time: integers in 64-bit
// arithmetic with the floor taken by hand, floating point in the sample's
// own type.
template <class T>
struct Plain {
  // The background must fit T, as converting an out-of-range double is undefined.
  static T Value(double v) { return T(v); }
  // What p keeps plus what the pixel before hands on: integers 1000 after 200 with weight 64 give
  // 1000 - 250 + 50 = 800. Both shares round the same way, so equal integer neighbours keep their
  // value and the sum stays within the sample's range.
  static T Blend(T p, T before, int weight) {
    if (std::is_floating_point<T>::value) {
      const T w = T(weight) / T(256);
      const T left = p * w, carry = before * w;
      // Keep this order of operations: an algebraically equal form can round differently in the
      // last bit.
      return T((p - left) + carry);
    }
    // C++ division rounds towards zero, so negative products are rounded down by hand: -300 x 1
    // gives -((300 + 255) / 256) = -2. A 32-bit sample times the weight can need more than 32
    // bits.
    auto left = [&](T v) {
      const long long product = (long long)(v)*weight;
      return product >= 0 ? product / 256 : -((-product + 255) / 256);
    };
    return T((long long)(p)-left(p) + left(before));
  }
};

// Channels and sample size of a non-bitmap type.
unsigned ChannelsOf(FREE_IMAGE_TYPE type) {
  switch (type) {
    case FIT_RGB16:
    case FIT_RGBF: return 3;
    case FIT_RGBA16:
    case FIT_RGBAF: return 4;
    default: return 1;
  }
}

template <class T>
void ShearSampleRow(FIBITMAP* source, FIBITMAP* destination, int row, int offset, int weight, double background) {
  const unsigned channels = ChannelsOf(FreeImage_GetImageType(source));
  const int sourceWidth = FreeImage_GetWidth(source), width = FreeImage_GetWidth(destination);
  const T* in = reinterpret_cast<const T*>(FreeImage_GetScanLine(source, row));
  T* out = reinterpret_cast<T*>(FreeImage_GetScanLine(destination, row));
  const T fill = Plain<T>::Value(background);
  for (int X = 0; X < width; ++X) {
    const int x = X - offset;  // the source pixel that lands here
    for (unsigned k = 0; k < channels; ++k) {
      T value = fill;
      // The run touches one place more than its length: width 3 at offset 2 blends X = 2 to 5,
      // where X = 5 is background plus the last pixel's share.
      if (x >= 0 && x <= sourceWidth) {
        const T p = x < sourceWidth ? in[x * channels + k] : fill;
        const T before = x > 0 ? in[(x - 1) * channels + k] : fill;
        value = Plain<T>::Blend(p, before, weight & 0xFF);
      }
      out[X * channels + k] = value;
    }
  }
}

template <class T>
void ShearSampleColumn(FIBITMAP* source, FIBITMAP* destination, int column, int offset, int weight, double background) {
  const unsigned channels = ChannelsOf(FreeImage_GetImageType(source));
  const int sourceHeight = FreeImage_GetHeight(source), height = FreeImage_GetHeight(destination);
  // Called only for rows that exist; the tests below use fill in place of rows -1 and
  // sourceHeight.
  auto at = [&](FIBITMAP* image, int y) {
    return reinterpret_cast<T*>(FreeImage_GetScanLine(image, y)) + column * channels;
  };
  const T fill = Plain<T>::Value(background);
  for (int Y = 0; Y < height; ++Y) {
    const int y = Y - offset;
    for (unsigned k = 0; k < channels; ++k) {
      T value = fill;
      if (y >= 0 && y <= sourceHeight) {
        const T p = y < sourceHeight ? at(source, y)[k] : fill;
        const T before = y > 0 ? at(source, y - 1)[k] : fill;
        value = Plain<T>::Blend(p, before, weight & 0xFF);
      }
      at(destination, Y)[k] = value;
    }
  }
}

// Calls job(T()) with the sample type of a non-bitmap picture.
template <class Job>
void WithSample(FIBITMAP* image, Job job) {
  // The argument carries only a type, which the callers recover with decltype(sample).
  switch (FreeImage_GetImageType(image)) {
    case FIT_UINT16:
    case FIT_RGB16:
    case FIT_RGBA16: return job(std::uint16_t());
    case FIT_INT16: return job(std::int16_t());
    case FIT_UINT32: return job(std::uint32_t());
    case FIT_INT32: return job(std::int32_t());
    case FIT_FLOAT:
    case FIT_RGBF:
    case FIT_RGBAF: return job(float());
    default: return job(double());
  }
}

}  // namespace

// These values are exact in a double, so Plain::Value converts them to the integer type's maximum,
// or to 1 for floating point.
double WhiteOf(FIBITMAP* image) {
  switch (FreeImage_GetImageType(image)) {
    case FIT_UINT16:
    case FIT_RGB16:
    case FIT_RGBA16: return 65535;
    case FIT_INT16: return 32767;
    case FIT_UINT32: return 4294967295.0;
    case FIT_INT32: return 2147483647;
    case FIT_FLOAT:
    case FIT_RGBF:
    case FIT_RGBAF:
    case FIT_DOUBLE: return 1;
    default: return 255;
  }
}

// Both shears treat the run alike: the background stands in for the pixel
// before the run and the one after it, every other pixel outside the run
// is background.
void ShearRow(FIBITMAP* source, FIBITMAP* destination, int row, int offset, int weight, double sampleBackground,
              int toOneBit) {
  if (FreeImage_GetImageType(source) != FIT_BITMAP) {
    return WithSample(source, [&](auto sample) {
      ShearSampleRow<decltype(sample)>(source, destination, row, offset, weight, sampleBackground);
    });
  }
  const int background = int(sampleBackground);
  const unsigned bpp = FreeImage_GetBPP(source);
  const int sourceWidth = FreeImage_GetWidth(source), width = FreeImage_GetWidth(destination);
  const BYTE* in = FreeImage_GetScanLine(source, row);
  BYTE* out = FreeImage_GetScanLine(destination, row);
  const unsigned w = weight & 0xFF;
  const unsigned fill = background & 0xFF;
  const bool lowIsLight = zem::LowIsLight(source);
  const bool oneBit = bpp != 1 && toOneBit;
  const bool lightBit = oneBit && zem::LightBitOf(destination) == 1;
  // At most 4, the room carry has. A 1-bit source is handled as one grey level per pixel.
  const unsigned bytes = bpp == 1 || oneBit ? 1 : FreeImage_GetLine(source) / sourceWidth;
  auto put = [&](int X, unsigned k, unsigned value) {
    // Levels from 128 up are light, or dark when lowIsLight holds, and a light pixel gets
    // whichever bit value is light in the destination.
    if (oneBit) PutBit(out, X, ((value >= 128) != lowIsLight) == lightBit);
    else out[X * bytes + k] = BYTE(value);
  };

  unsigned carry[4];
  for (unsigned& c : carry) c = fill * w / 256;
  for (int x = 0; x < sourceWidth; ++x) {
    for (unsigned k = 0; k < bytes; ++k) {
      const unsigned p = bpp == 1 ? (GetBit(in, x) != lowIsLight ? 255 : 0) : in[x * bytes + k];
      // With weight 64, p = 100 after a pixel of 200 gives 100 - 25 + 50 = 125. The result stays
      // within 0 to 255, so the BYTE cast loses nothing.
      const unsigned left = (p * w) / 256;
      const int X = x + offset;
      if (X >= 0 && X < width) put(X, k, p - left + carry[k]);
      // Updated even when X is outside the destination, because the first visible pixel needs the
      // share of the hidden one before it.
      carry[k] = left;
    }
  }
  for (int X = 0; X < width; ++X) {
    if (X >= offset && X < sourceWidth + offset) continue;
    for (unsigned k = 0; k < bytes; ++k) {
      // carry still holds the last pixel's share here: fill 255, weight 64 and a last pixel of 0
      // give 255 - 63 + 0 = 192. In 1-bit output, places farther out take the light bit whatever
      // fill is.
      if (X == sourceWidth + offset) put(X, k, fill - fill * w / 256 + carry[k]);
      else if (oneBit) PutBit(out, X, lightBit);
      else out[X * bytes + k] = BYTE(fill);
    }
  }
}

void ShearColumn(FIBITMAP* source, FIBITMAP* destination, int column, int offset, int weight, double sampleBackground) {
  if (FreeImage_GetImageType(source) != FIT_BITMAP) {
    return WithSample(source, [&](auto sample) {
      ShearSampleColumn<decltype(sample)>(source, destination, column, offset, weight, sampleBackground);
    });
  }
  const int background = int(sampleBackground);
  // Needs whole bytes per pixel; RotateByShearsOn widens 1-bit pictures to 8 bits in its first
  // pass, before any column is sheared.
  const unsigned bytes = FreeImage_GetLine(source) / FreeImage_GetWidth(source);
  const int sourceHeight = FreeImage_GetHeight(source), height = FreeImage_GetHeight(destination);
  const unsigned w = weight & 0xFF;
  const unsigned fill = background & 0xFF;
  unsigned carry[4];
  for (unsigned& c : carry) c = fill * w / 256;
  for (int y = 0; y < sourceHeight; ++y) {
    const BYTE* in = FreeImage_GetScanLine(source, y) + column * bytes;
    for (unsigned k = 0; k < bytes; ++k) {
      const unsigned left = (in[k] * w) / 256;
      const int Y = y + offset;
      if (Y >= 0 && Y < height)
        FreeImage_GetScanLine(destination, Y)[column * bytes + k] = BYTE(in[k] - left + carry[k]);
      carry[k] = left;
    }
  }
  for (int Y = 0; Y < height; ++Y) {
    if (Y >= offset && Y < sourceHeight + offset) continue;
    for (unsigned k = 0; k < bytes; ++k) {
      const unsigned value = Y == sourceHeight + offset ? fill - fill * w / 256 + carry[k] : fill;
      FreeImage_GetScanLine(destination, Y)[column * bytes + k] = BYTE(value);
    }
  }
}

namespace {

// Colours times alpha, rounded: (c x a + 127) div 255.
FIBITMAP* Premultiplied(FIBITMAP* image) {
  // The clone leaves the caller's picture unchanged, and the caller must unload it.
  FIBITMAP* copy = FreeImage_Clone(image);
  for (unsigned y = 0; y < FreeImage_GetHeight(copy); ++y) {
    BYTE* row = FreeImage_GetScanLine(copy, y);
    for (unsigned x = 0; x < FreeImage_GetWidth(copy); ++x) {
      BYTE* pixel = row + 4 * x;
      // Alpha itself is sheared as it stands, for Unpremultiply to divide by. Colour 200 at alpha
      // 128 becomes (25600 + 127) / 255 = 100.
      for (int k : {FI_RGBA_BLUE, FI_RGBA_GREEN, FI_RGBA_RED})
        pixel[k] = BYTE((pixel[k] * pixel[FI_RGBA_ALPHA] + 127) / 255);
    }
  }
  return copy;
}

// Colours divided by alpha again: min(255, (c x 255 + a div 2) div a),
// and transparent white where alpha is 0.
void Unpremultiply(FIBITMAP* image) {
  for (unsigned y = 0; y < FreeImage_GetHeight(image); ++y) {
    BYTE* row = FreeImage_GetScanLine(image, y);
    for (unsigned x = 0; x < FreeImage_GetWidth(image); ++x) {
      BYTE* pixel = row + 4 * x;
      const unsigned a = pixel[FI_RGBA_ALPHA];
      for (int k : {FI_RGBA_BLUE, FI_RGBA_GREEN, FI_RGBA_RED}) {
        // Testing for 0 first avoids a division by zero. The round trip is not exact: 100 at alpha
        // 128 gives (25500 + 64) / 128 = 199, not 200.
        pixel[k] = a == 0 ? 255 : BYTE(std::min(255u, (pixel[k] * 255 + a / 2) / a));
      }
    }
  }
}

// RGBA16 and RGBAF pixels (red, green, blue, alpha): 16 bits as
// (c x a + 32767) div 65535 and back as min(65535, (c x 65535 + a div 2)
// div a), alpha 0 giving white; floats as c x a and back as c / a, alpha 0
// or below giving (1, 1, 1, 0).
void PremultiplySamples(FIBITMAP* image, bool back) {
  // Works in place, so RotateByShears passes a clone on the way in and its own result on the way
  // back.
  const bool floats = FreeImage_GetImageType(image) == FIT_RGBAF;
  for (unsigned y = 0; y < FreeImage_GetHeight(image); ++y) {
    for (unsigned x = 0; x < FreeImage_GetWidth(image); ++x) {
      if (floats) {
        float* pixel = reinterpret_cast<float*>(FreeImage_GetScanLine(image, y)) + 4 * x;
        for (int k = 0; k < 3; ++k) {
          if (!back) pixel[k] = pixel[k] * pixel[3];
          else pixel[k] = pixel[3] <= 0 ? 1.0f : pixel[k] / pixel[3];
        }
        // Has to follow the colour loop, which still divides by this alpha.
        if (back && pixel[3] <= 0) pixel[3] = 0;
      } else {
        std::uint16_t* pixel = reinterpret_cast<std::uint16_t*>(FreeImage_GetScanLine(image, y)) + 4 * x;
        const unsigned long long a = pixel[3];
        for (int k = 0; k < 3; ++k) {
          if (!back) pixel[k] = std::uint16_t((pixel[k] * a + 32767) / 65535);
          else pixel[k] = a == 0 ? 65535 : std::uint16_t(std::min(65535ull, (pixel[k] * 65535ull + a / 2) / a));
        }
      }
    }
  }
}

// The background byte of a bitmap without varying alpha: for 8 bits the
// lowest fully transparent entry, or else the highest of the entries with
// the largest red + green + blue; 255 for other depths.
int OwnBackground(FIBITMAP* image) {
  if (FreeImage_GetBPP(image) != 8) return 255;
  const BYTE* table = FreeImage_GetTransparencyTable(image);
  for (int i = 0; i < int(FreeImage_GetTransparencyCount(image)) && i < 256; ++i) {
    if (table[i] == 0) return i;
  }
  const RGBQUAD* palette = FreeImage_GetPalette(image);
  int best = 0;
  for (int i = 0; i < 256; ++i) {
    const int sum = palette[i].rgbRed + palette[i].rgbGreen + palette[i].rgbBlue;
    // With >= a later entry wins a tie: if entries 0 and 255 are both white, the answer is 255.
    if (sum >= palette[best].rgbRed + palette[best].rgbGreen + palette[best].rgbBlue) best = i;
  }
  return best;
}

}  // namespace

FIBITMAP* RotateByShears(FIBITMAP* image, double angle) {
  const bool bitmap = FreeImage_GetImageType(image) == FIT_BITMAP;
  // Weighting by alpha keeps the colours of transparent pixels from bleeding into their
  // neighbours. Background 0 then means no colour and no alpha.
  if (zem::AlphaUseOf(image) == zem::AlphaUse::kVarying) {
    FIBITMAP* premultiplied = bitmap ? Premultiplied(image) : FreeImage_Clone(image);
    if (!bitmap) PremultiplySamples(premultiplied, false);
    FIBITMAP* result = RotateByShearsOn(premultiplied, angle, 0);
    FreeImage_Unload(premultiplied);
    if (bitmap) Unpremultiply(result);
    else PremultiplySamples(result, true);
    return result;
  }
  return RotateByShearsOn(image, angle, bitmap ? OwnBackground(image) : WhiteOf(image));
}

// The caller owns the result and the source is only read. An 8-bit result gets samples but not the
// source's palette, which is copied for 1 bit alone.
FIBITMAP* RotateByShearsOn(FIBITMAP* image, double angle, double background) {
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(image);
  const unsigned bpp = FreeImage_GetBPP(image);
  const int W = FreeImage_GetWidth(image), H = FreeImage_GetHeight(image);
  const double rad = angle * 0.017453292519943295;
  const double s = std::sin(rad), t = std::tan(rad * 0.5), c = std::cos(rad);
  const bool wholePixels = zem::MovesByWholePixels(image);
  // 1-bit pictures are sheared as 8-bit levels, and only the last pass thresholds them.
  const unsigned work = bpp == 1 ? 8 : bpp;

  // At 30 degrees, a 100 x 50 picture has t about 0.268, so W1 = 100 + int(13.4 + 0.5) = 113.
  const int W1 = W + int(std::fabs(t) * H + 0.5);
  FIBITMAP* first = FreeImage_AllocateT(type, W1, H, work, 0, 0, 0);
  for (int u = 0; u < H; ++u) {
    // Both branches give displacements of zero or more, so no row moves off the left edge. With t
    // negative, the counting starts from the last row.
    const double d = t < 0 ? (double(u) - H + 0.5) * t : (u + 0.5) * t;
    const Shift shift = SplitShift(d, wholePixels);
    ShearRow(image, first, u, shift.offset, shift.weight, background, 0);
  }

  // For 100 x 50 at 30 degrees, int(43.3 + 50 + 0.5) + 1 = 94. This sum and W3 treat c as a
  // non-negative length, which holds from -90 to 90 degrees.
  const int H2 = int(c * H + W * std::fabs(s) + 0.5) + 1;
  FIBITMAP* second = FreeImage_AllocateT(type, W1, H2, work, 0, 0, 0);
  // For W = 100 and s = 0.5, d starts at 49.5, reaches 0 at column 99 and is negative after it.
  // Repeated subtraction rounds differently from a product with u, so replacing it could change a
  // weight.
  double d = s > 0 ? (W - 1) * s : -((W - W1) * s);
  for (int u = 0; u < W1; ++u) {
    const Shift shift = SplitShift(d, wholePixels);
    ShearColumn(first, second, u, shift.offset, shift.weight, background);
    d = d - s;
  }
  FreeImage_Unload(first);

  const int W3 = int(std::fabs(s) * H + W * c + 0.5) + 1;
  FIBITMAP* result = FreeImage_AllocateT(type, W3, H2, bpp, 0, 0, 0);
  // Must come before the loop below, since ShearRow asks for the result's light bit on every row.
  if (bpp == 1) {
    FreeImage_GetPalette(result)[0] = FreeImage_GetPalette(image)[0];
    FreeImage_GetPalette(result)[1] = FreeImage_GetPalette(image)[1];
    zem::CopyTransparency(image, result);  // the light bit may be the transparent entry's
  }
  // For s above 0 the displacement passes zero at row (W - 1) x s, which is 49.5 for W = 100 at 30
  // degrees; rows below it move left and rows above it right.
  d = s < 0 ? ((1 - H2) - (W - 1) * s) * t : -(((W - 1) * t) * s);
  for (int u = 0; u < H2; ++u) {
    const Shift shift = SplitShift(d, wholePixels);
    ShearRow(second, result, u, shift.offset, shift.weight, background, bpp == 1);
    d = d + t;
  }
  FreeImage_Unload(second);
  return result;
}

}  // namespace reference
