// Pictures of samples other than bytes: the blend of each type worked out by
// hand, what the entry gives for every type, and what ZEM_RotationPathFor
// says of each kind of picture and angle.
#include "engine/engine_shears.h"
#include "engine/reference_shears.h"
#include "support/fixtures.h"
#include "transparency.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using fixtures::Image;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Here bpp covers the whole pixel, all channels together: FIT_RGB16 has 3 samples of 16 bits, so
// 48.
struct TypeInfo {
  FREE_IMAGE_TYPE type;
  unsigned bpp, channels;
};

// The types that can be blended at any angle. FIT_COMPLEX is left out because it can only be
// moved, and has a test of its own.
const TypeInfo kTypes[] = {
    {FIT_UINT16, 16, 1}, {FIT_INT16, 16, 1}, {FIT_UINT32, 32, 1}, {FIT_INT32, 32, 1}, {FIT_FLOAT, 32, 1},
    {FIT_DOUBLE, 64, 1}, {FIT_RGB16, 48, 3}, {FIT_RGBA16, 64, 4}, {FIT_RGBF, 96, 3},  {FIT_RGBAF, 128, 4},
};

// Sample k of pixel (x, y) as a double, whatever the type.
double SampleAt(FIBITMAP* image, int x, int y, unsigned k) {
  // Row 0 is the bottom row of the picture, as FreeImage stores it.
  const BYTE* row = FreeImage_GetScanLine(image, y);
  switch (FreeImage_GetImageType(image)) {
    // For types with one sample per pixel k must be 0, since x + k would otherwise reach the next
    // pixel. The others step by their channel count: in FIT_RGBA16, sample 3 of pixel 2 is element
    // 4 x 2 + 3 = 11.
    case FIT_UINT16: return reinterpret_cast<const std::uint16_t*>(row)[x + k];
    case FIT_RGB16: return reinterpret_cast<const std::uint16_t*>(row)[3 * x + k];
    case FIT_RGBA16: return reinterpret_cast<const std::uint16_t*>(row)[4 * x + k];
    case FIT_INT16: return reinterpret_cast<const std::int16_t*>(row)[x + k];
    // A double holds every 32-bit integer and every float exactly, so the tests can compare
    // samples with == and lose nothing in the conversion.
    case FIT_UINT32: return reinterpret_cast<const std::uint32_t*>(row)[x + k];
    case FIT_INT32: return reinterpret_cast<const std::int32_t*>(row)[x + k];
    case FIT_FLOAT: return reinterpret_cast<const float*>(row)[x + k];
    case FIT_RGBF: return reinterpret_cast<const float*>(row)[3 * x + k];
    case FIT_RGBAF: return reinterpret_cast<const float*>(row)[4 * x + k];
    case FIT_DOUBLE: return reinterpret_cast<const double*>(row)[x + k];
    default: return row[x + k];
  }
}

// The counterpart of SampleAt, with the same indexing. The value must fit the sample type:
// converting a double that is out of an integer's range is undefined in C++, and a fraction is cut
// off.
void SetSample(FIBITMAP* image, int x, int y, unsigned k, double value) {
  BYTE* row = FreeImage_GetScanLine(image, y);
  switch (FreeImage_GetImageType(image)) {
    case FIT_UINT16: reinterpret_cast<std::uint16_t*>(row)[x + k] = std::uint16_t(value); break;
    case FIT_RGB16: reinterpret_cast<std::uint16_t*>(row)[3 * x + k] = std::uint16_t(value); break;
    case FIT_RGBA16: reinterpret_cast<std::uint16_t*>(row)[4 * x + k] = std::uint16_t(value); break;
    case FIT_INT16: reinterpret_cast<std::int16_t*>(row)[x + k] = std::int16_t(value); break;
    case FIT_UINT32: reinterpret_cast<std::uint32_t*>(row)[x + k] = std::uint32_t(value); break;
    case FIT_INT32: reinterpret_cast<std::int32_t*>(row)[x + k] = std::int32_t(value); break;
    case FIT_FLOAT: reinterpret_cast<float*>(row)[x + k] = float(value); break;
    case FIT_RGBF: reinterpret_cast<float*>(row)[3 * x + k] = float(value); break;
    case FIT_RGBAF: reinterpret_cast<float*>(row)[4 * x + k] = float(value); break;
    case FIT_DOUBLE: reinterpret_cast<double*>(row)[x + k] = value; break;
    default: row[x + k] = BYTE(value); break;
  }
}

unsigned ChannelsOf(FIBITMAP* image) {
  for (const TypeInfo& info : kTypes) {
    if (info.type == FreeImage_GetImageType(image)) return info.channels;
  }
  // Types outside the table count as one sample per pixel, which agrees with the default branch of
  // SampleAt.
  return 1;
}

// A picture of one row whose samples are `values`, pixel after pixel.
Image RowOf(FREE_IMAGE_TYPE type, unsigned bpp, const std::vector<double>& values, unsigned channels) {
  // The number of values must be a multiple of channels. Six values in 3 channels make 2 pixels,
  // and value 4 goes to sample 1 of pixel 1; a leftover value would be written past the last
  // pixel.
  Image image(FreeImage_AllocateT(type, int(values.size() / channels), 1, int(bpp), 0, 0, 0));
  for (std::size_t i = 0; i < values.size(); ++i)
    SetSample(image.get(), int(i / channels), 0, unsigned(i % channels), values[i]);
  return image;
}

// Lists samples in the order RowOf takes them, so the expected rows in the tests can be written in
// the same layout as the source rows.
std::vector<double> RowSamples(FIBITMAP* image) {
  std::vector<double> samples;
  const unsigned channels = ChannelsOf(image);
  for (unsigned x = 0; x < FreeImage_GetWidth(image); ++x) {
    for (unsigned k = 0; k < channels; ++k) samples.push_back(SampleAt(image, int(x), 0, k));
  }
  return samples;
}

// Equal, NaN matching NaN.
bool SameValues(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // NaN is unequal even to itself, so a plain == would reject a row that is right. Infinities of
    // the same sign do compare equal.
    if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
  }
  return true;
}

std::string Show(const std::vector<double>& values) {
  std::string text;
  for (double v : values) text += std::to_string(v) + " ";
  return text;
}

// left(p) = floor(p x weight / 256), exactly: negative samples round down,
// 32-bit samples need 64-bit products; floating point is (p - p w) + q w.
TEST(SampleTypes, EachTypeBlendsWithItsOwnArithmetic) {
  struct Case {
    const char* what;
    FREE_IMAGE_TYPE type;
    unsigned bpp, channels;
    std::vector<double> row;
    // Source pixel 0 lands on destination pixel `offset`, and `weight` 256ths of each pixel move
    // on to its right-hand neighbour. `width` is the destination's, wider than the source so that
    // background shows too.
    int offset, weight, width;
    std::vector<double> expected;
  };
  // Each result is p - left(p) + left(q), with q the pixel to its left and white beyond both ends.
  // In the first case pixel 1 is 1000 - 500 + 32767 = 33267, pixel 2 is 60000 - 30000 + 500 =
  // 30500, and pixel 4 is white again, 65535 - 32767 + 32767. In the infinity case pixel 0
  // subtracts infinity from infinity, which gives NaN, while pixel 1 only adds it.
  const Case cases[] = {
      {"16-bit, white 65535",
       FIT_UINT16,
       16,
       1,
       {1000, 60000, 65535},
       1,
       128,
       6,
       {65535, 33267, 30500, 62768, 65535, 65535}},
      {"signed 16-bit: left(-3) at 1/2 is -2", FIT_INT16, 16, 1, {-3, 5}, 0, 128, 3, {16382, 1, 16386}},
      {"signed 16-bit extremes", FIT_INT16, 16, 1, {-32768}, 0, 255, 2, {32511, -32512}},
      {"32-bit extremes", FIT_UINT32, 32, 1, {4294967295.0, 0}, 0, 255, 3, {4294967295.0, 4278190079.0, 16777216}},
      {"signed 32-bit extremes",
       FIT_INT32,
       32,
       1,
       {-2147483648.0, 2147483647},
       0,
       255,
       3,
       {2130706431, -2130706432, 2147483647}},
      {"float, NaN spreads right", FIT_FLOAT, 32, 1, {0.5, kNaN, 1}, 0, 64, 4, {0.625, kNaN, kNaN, 1}},
      {"float, infinity", FIT_FLOAT, 32, 1, {kInf, 0}, 0, 128, 3, {kNaN, kInf, 0.5}},
      {"RGB16, each channel on its own",
       FIT_RGB16,
       48,
       3,
       {100, 0, 65535, 50, 200, 65535},
       1,
       128,
       4,
       {65535, 65535, 65535, 32817, 32767, 65535, 75, 100, 65535, 32793, 32868, 65535}},
  };
  for (const Case& c : cases) {
    Image source = RowOf(c.type, c.bpp, c.row, c.channels);
    Image destination(FreeImage_AllocateT(c.type, c.width, 1, int(c.bpp), 0, 0, 0));
    // A default Background stands for the white of the image's own type: 65535 for FIT_UINT16,
    // 32767 for FIT_INT16, 1.0 for floats.
    engine_shears::ShearRow(source.get(), destination.get(), 0, c.offset, c.weight, zem::Background());
    EXPECT_TRUE(SameValues(RowSamples(destination.get()), c.expected))
        << c.what << ": " << Show(RowSamples(destination.get()));
  }
}

// Through the public call: the result keeps the type, depth and
// resolution, its corners are the type's white, quarter turns move samples
// unchanged, and any other angle gives the plain model's samples.
TEST(SampleTypes, EveryTypeTurnsAtAnyAngle) {
  for (const TypeInfo& info : kTypes) {
    SCOPED_TRACE(info.type);
    Image source = fixtures::RandomImage(13, 9, info.bpp, info.type, info.type);
    // With varying alpha the picture would be blended premultiplied against a transparent
    // background, and the check for white corners below would not hold.
    if (info.channels == 4) {  // opaque alpha
      for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 13; ++x) SetSample(source.get(), x, y, 3, reference::WhiteOf(source.get()));
      }
    }
    FreeImage_SetDotsPerMeterX(source.get(), 1200);
    FreeImage_SetDotsPerMeterY(source.get(), 3400);
    for (double angle : {30.0, -100.0, 90.0, 180.0}) {
      SCOPED_TRACE(angle);
      Image result(ZEM_RotateClassic(source.get(), angle));
      ASSERT_TRUE(result);
      EXPECT_EQ(FreeImage_GetImageType(result.get()), info.type);
      EXPECT_EQ(FreeImage_GetBPP(result.get()), info.bpp);
      // -100 is a quarter turn followed by a shear of 10 degrees, so it swaps the resolutions just
      // as 90 does.
      const bool sideways = angle == 90.0 || angle == -100.0;  // odd quarter turns
      EXPECT_EQ(FreeImage_GetDotsPerMeterX(result.get()), sideways ? 3400u : 1200u);
      EXPECT_EQ(FreeImage_GetDotsPerMeterY(result.get()), sideways ? 1200u : 3400u);
      if (angle == 90.0) {
        int x, y;
        // One pixel is enough here: (4, 7) lies inside the 9 x 13 result, and the helper names the
        // source pixel that must have landed there.
        fixtures::QuarterTurnSource(1, 13, 9, 4, 7, x, y);
        // Compares raw bytes, because random floating-point samples can be NaN and a move must
        // keep even a NaN's bits. Every type here has whole bytes per pixel, so 4 pixels of 96
        // bits start at byte 48.
        EXPECT_EQ(std::memcmp(FreeImage_GetScanLine(result.get(), 7) + 4 * info.bpp / 8,
                              FreeImage_GetScanLine(source.get(), y) + x * info.bpp / 8, info.bpp / 8),
                  0);
      }
      if (angle == 30.0) {
        for (unsigned k = 0; k < info.channels; ++k) {
          // The canvas grows to hold the slanted picture, so its corner lies outside the picture
          // and shows pure background.
          EXPECT_EQ(SampleAt(result.get(), 0, 0, k), reference::WhiteOf(source.get()));
        }
        // The public angle runs the opposite way to the shears' angle, so 30 here is 360 - 30 =
        // 330 for the model.
        Image expected(reference::RotateByShears(source.get(), 330.0));
        EXPECT_TRUE(fixtures::SameSamples(result.get(), expected.get()));
      }
    }
  }
}

TEST(SampleTypes, ComplexSamplesAreOnlyMoved) {
  Image source = fixtures::RandomImage(5, 3, 128, 8, FIT_COMPLEX);
  for (double angle : {90.0, 180.0, -90.0}) {
    Image result(ZEM_RotateClassic(source.get(), angle));
    ASSERT_TRUE(result);
    EXPECT_EQ(FreeImage_GetImageType(result.get()), FIT_COMPLEX);
  }
  Image half(ZEM_RotateClassic(source.get(), 180));
  // A complex pixel is two doubles, 16 bytes. After a half turn the first pixel of the bottom row
  // is the last one of the top row: column 4 of row 2 in this 5 x 3 picture.
  EXPECT_EQ(std::memcmp(FreeImage_GetScanLine(half.get(), 0), FreeImage_GetScanLine(source.get(), 2) + 4 * 16, 16), 0);
  // Any other angle needs blending, which this type does not have, so the call gives no image.
  EXPECT_EQ(ZEM_RotateClassic(source.get(), 30), nullptr);
}

// RGBA16 and RGBAF with transparency are blended on premultiplied colours
// against a transparent background, and divided back.
TEST(SampleTypes, AlphaWeightedSixteenBitAndFloatPictures) {
  // A uniform 16-bit picture of colour 1001 at alpha 32768: premultiplied
  // to (1001 x 32768 + 32767) div 65535 = 501, back (501 x 65535 + 16384)
  // div 32768 = 1002 inside the picture; transparent white in the corners.
  Image sixteen(FreeImage_AllocateT(FIT_RGBA16, 40, 30, 64, 0, 0, 0));
  // In a uniform picture every blend inside gives back the value it started from, p - left(p) +
  // left(p), so the three passes add no rounding of their own. The step from 1001 to 1002 comes
  // from premultiplying and dividing back.
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      for (unsigned k = 0; k < 3; ++k) SetSample(sixteen.get(), x, y, k, 1001);
      SetSample(sixteen.get(), x, y, 3, 32768);
    }
  }
  Image turned(ZEM_RotateClassic(sixteen.get(), 30));
  ASSERT_TRUE(turned);
  // The centre is far enough from the edges that no background reaches it.
  const int middleX = int(FreeImage_GetWidth(turned.get())) / 2, middleY = int(FreeImage_GetHeight(turned.get())) / 2;
  EXPECT_EQ(SampleAt(turned.get(), middleX, middleY, 0), 1002);
  EXPECT_EQ(SampleAt(turned.get(), middleX, middleY, 3), 32768);
  for (unsigned k = 0; k < 3; ++k) EXPECT_EQ(SampleAt(turned.get(), 0, 0, k), 65535);
  EXPECT_EQ(SampleAt(turned.get(), 0, 0, 3), 0);

  // Floats whose alpha is below zero but for one pixel: they come out
  // (1, 1, 1, 0), and so do the corners.
  Image floats(FreeImage_AllocateT(FIT_RGBAF, 40, 30, 128, 0, 0, 0));
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      for (unsigned k = 0; k < 3; ++k) SetSample(floats.get(), x, y, k, 0.25);
      // The one pixel with positive alpha is in a corner of the source, away from both points that
      // are checked below.
      SetSample(floats.get(), x, y, 3, x == 0 && y == 0 ? 0.5 : -0.5);
    }
  }
  Image clear(ZEM_RotateClassic(floats.get(), 30));
  ASSERT_TRUE(clear);
  // `at` is both the column and the choice of point: 0 means the corner, otherwise the middle.
  // middleX and middleY from the first picture still apply because both pictures are 40 x 30 and
  // turned by 30.
  for (int at : {0, middleX}) {
    for (unsigned k = 0; k < 3; ++k) EXPECT_EQ(SampleAt(clear.get(), at, at == 0 ? 0 : middleY, k), 1.0);
    EXPECT_EQ(SampleAt(clear.get(), at, at == 0 ? 0 : middleY, 3), 0.0);
  }

  // Random alpha, against the plain model.
  for (FREE_IMAGE_TYPE type : {FIT_RGBA16, FIT_RGBAF}) {
    Image source = fixtures::RandomImage(23, 17, type == FIT_RGBA16 ? 64 : 128, 5, type);
    // Makes sure the random alpha really leads to premultiplied blending; with an opaque picture
    // the comparison would pass without testing it.
    ASSERT_TRUE(zem::AlphaUseOf(source.get()) == zem::AlphaUse::kVarying);
    Image result(ZEM_RotateClassic(source.get(), 20));
    Image expected(reference::RotateByShears(source.get(), 340.0));
    ASSERT_TRUE(result && expected);
    EXPECT_TRUE(fixtures::SameSamples(result.get(), expected.get())) << type;
  }
}

// The engine's own account of each way a call can go, and the call bears
// it out: an image exactly for the ways that make one.
TEST(SampleTypes, RotationPathForNamesEveryWay) {
  Image bytes = fixtures::RandomImage(9, 4, 24, 1);
  Image fourBit = fixtures::RandomImage(9, 4, 4, 1);
  Image floats = fixtures::RandomImage(9, 4, 32, 1, FIT_FLOAT);
  Image complex = fixtures::RandomImage(9, 4, 128, 1, FIT_COMPLEX);
  Image wide(FreeImage_Allocate(1 << 30, 1, 1, 0, 0, 0));  // too wide to shear
  ASSERT_TRUE(wide);
  struct Case {
    FIBITMAP* image;
    double angle;
    ZEM_RotationPath path;
  };
  // NaN and whole circles count as no turn and give a copy, while infinity is refused. A copy
  // needs neither a supported depth nor room for a larger canvas, so the 4-bit and the very wide
  // picture are refused only once the angle calls for a turn.
  const Case cases[] = {
      {nullptr, 30, ZEM_REFUSE_NO_IMAGE},
      {bytes.get(), 0, ZEM_ROTATE_COPY},
      {bytes.get(), kNaN, ZEM_ROTATE_COPY},
      {bytes.get(), 360, ZEM_ROTATE_COPY},
      {bytes.get(), 90, ZEM_ROTATE_EXACT},
      {bytes.get(), -180, ZEM_ROTATE_EXACT},
      {bytes.get(), 30, ZEM_ROTATE_SHEARS},
      {bytes.get(), kInf, ZEM_REFUSE_INFINITE},
      {fourBit.get(), 0, ZEM_ROTATE_COPY},
      {fourBit.get(), 90, ZEM_REFUSE_TYPE},
      {floats.get(), 30, ZEM_ROTATE_SHEARS},
      {complex.get(), 90, ZEM_ROTATE_EXACT},
      {complex.get(), 30, ZEM_REFUSE_NEEDS_SHEARS},
      {wide.get(), 30, ZEM_REFUSE_TOO_LARGE},
      {wide.get(), 0, ZEM_ROTATE_COPY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_EQ(ZEM_RotationPathFor(c.image, c.angle), c.path);
    if (c.image == wide.get() && c.path == ZEM_ROTATE_COPY) continue;  // 128 MB to copy
    Image result(ZEM_RotateClassic(c.image, c.angle));
    // Relies on the order of the enum: copy, exact and shears come first and every refusal after
    // them. A new path that makes an image has to be placed before the refusals, or this check
    // turns it round.
    EXPECT_EQ(result != nullptr, c.path <= ZEM_ROTATE_SHEARS);
  }
}

}  // namespace
