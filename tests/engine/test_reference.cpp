// The engine against the plain model of reference_shears.cpp, on random
// pictures of every depth and colour type, random sizes and random angles:
// identical bytes or the test fails.
#include "engine/engine_shears.h"
#include "engine/reference_shears.h"
#include "exact_turns.h"
#include "rotate_shears.h"
#include "support/fixtures.h"
#include "transparency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using fixtures::Image;

namespace {

struct Kind {
  unsigned bpp;
  // 1 and 8 bits: 0 grey ramp, 1 inverted ramp, 2 colours, 3 grey ramp with
  // a transparency table. 32 bits, RGBA16 and RGBAF: 0 random alpha, 3
  // opaque.
  int palette;
  FREE_IMAGE_TYPE type = FIT_BITMAP;
};

// Samples other than bytes take random bits: every integer, and for
// floating point every value, NaN, infinities and subnormals included.
const Kind kKinds[] = {
    {1, 0},
    {1, 1},
    {1, 2},
    {1, 3},
    {8, 0},
    {8, 1},
    {8, 2},
    {8, 3},
    {24, 0},
    {32, 0},
    {32, 3},
    {16, 0, FIT_UINT16},
    {16, 0, FIT_INT16},
    {32, 0, FIT_UINT32},
    {32, 0, FIT_INT32},
    {32, 0, FIT_FLOAT},
    {64, 0, FIT_DOUBLE},
    {48, 0, FIT_RGB16},
    {64, 0, FIT_RGBA16},
    {64, 3, FIT_RGBA16},
    {96, 0, FIT_RGBF},
    {128, 0, FIT_RGBAF},
    {128, 3, FIT_RGBAF},
};

// The background of a shear of `kind`: a byte for bitmaps, white or
// transparent for other samples, as the engine takes it and as the plain
// model does.
struct Backgrounds {
  zem::Background engine;
  double plain;
};
Backgrounds RandomBackground(const Kind& kind, FIBITMAP* image, std::mt19937& random) {
  if (kind.type == FIT_BITMAP) {
    const int byte = int(random() % 256);
    return {zem::Background(byte), double(byte)};
  }
  if (random() % 2) return {zem::Background::Transparent(), 0.0};
  return {zem::Background(), reference::WhiteOf(image)};
}

Image RandomPicture(const Kind& kind, int width, int height, std::mt19937& random) {
  Image image = fixtures::RandomImage(width, height, kind.bpp, random(), kind.type);
  for (int y = 0; kind.palette == 3 && kind.type != FIT_BITMAP && y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      BYTE* row = FreeImage_GetScanLine(image.get(), y);
      if (kind.type == FIT_RGBA16) reinterpret_cast<std::uint16_t*>(row)[4 * x + 3] = 65535;
      else reinterpret_cast<float*>(row)[4 * x + 3] = 1.0f;
    }
  }
  if (kind.type != FIT_BITMAP) return image;
  if (kind.bpp <= 8 && kind.palette == 1) fixtures::SetGreyPalette(image.get(), true);
  if (kind.bpp <= 8 && kind.palette == 2) {
    RGBQUAD* palette = FreeImage_GetPalette(image.get());
    for (int i = 0; i < (kind.bpp == 1 ? 2 : 256); ++i) {
      palette[i] = {BYTE(random()), BYTE(random()), BYTE(random()), 0};
    }
  }
  if (kind.bpp <= 8 && kind.palette == 3) {
    BYTE table[256];
    for (BYTE& alpha : table) alpha = random() % 3 == 0 ? BYTE(random() % 2 * 255) : BYTE(random());
    FreeImage_SetTransparencyTable(image.get(), table, int(random() % (kind.bpp == 1 ? 3 : 257)));
  }
  for (int y = 0; kind.bpp == 32 && kind.palette == 3 && y < height; ++y) {
    for (int x = 0; x < width; ++x) FreeImage_GetScanLine(image.get(), y)[4 * x + FI_RGBA_ALPHA] = 255;
  }
  return image;
}

// The same bytes; floating-point samples may differ in a NaN's payload,
// which the arithmetic leaves to the order a compiler picks for the
// operands of an addition.
bool SameImage(FIBITMAP* a, FIBITMAP* b) {
  if (FreeImage_GetWidth(a) != FreeImage_GetWidth(b) || FreeImage_GetHeight(a) != FreeImage_GetHeight(b) ||
      FreeImage_GetBPP(a) != FreeImage_GetBPP(b) || FreeImage_GetImageType(a) != FreeImage_GetImageType(b)) {
    return false;
  }
  return fixtures::SameSamples(a, b);
}

// The last pass's row shears (in place, and grey levels to 1 bit) and the
// second pass's column shear, a band of one column, against the plain
// model's.
TEST(Reference, RowAndColumnShearsMatchThePlainModel) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 3000; ++trial) {
    const Kind kind = kKinds[4 + random() % (std::size(kKinds) - 4)];  // all but 1 bit
    const int sourceWidth = 1 + int(random() % 40), width = 1 + int(random() % 60);
    const int offset = -sourceWidth - 2 + int(random() % (sourceWidth + width + 4));
    const int weight = int(random() % 300);
    const bool toOneBit = kind.bpp == 8 && kind.type == FIT_BITMAP && random() % 2;
    Image source = RandomPicture(kind, sourceWidth, 2, random);
    if (toOneBit) fixtures::SetGreyPalette(source.get(), false);  // grey levels: low is dark
    const Backgrounds backgrounds = RandomBackground(kind, source.get(), random);
    const zem::Background background = backgrounds.engine;
    const unsigned destinationBpp = toOneBit ? 1 : kind.bpp;
    Image expected = RandomPicture({destinationBpp, int(random() % 3), kind.type}, width, 2, random);
    Image actual(FreeImage_Clone(expected.get()));
    reference::ShearRow(source.get(), expected.get(), 1, offset, weight, backgrounds.plain, toOneBit);
    if (toOneBit) {
      const int lightBit = zem::LightBitOf(actual.get());
      engine_shears::ShearRowToBits(source.get(), actual.get(), 1, offset, weight, BYTE(backgrounds.plain),
                                    zem::OneBitFill{lightBit, lightBit});
    } else {
      engine_shears::ShearRow(source.get(), actual.get(), 1, offset, weight, background);
    }
    ASSERT_TRUE(SameImage(actual.get(), expected.get()))
        << "row: " << kind.bpp << " bits of type " << kind.type << ", " << sourceWidth << " -> " << width << ", offset "
        << offset << ", weight " << weight << ", to 1 bit " << toOneBit;

    Image columnSource = RandomPicture(kind, 3, sourceWidth, random);
    Image expectedColumn = RandomPicture(kind, 3, width, random);
    Image actualColumn(FreeImage_Clone(expectedColumn.get()));
    const zem::Shift shift{std::min(offset, width - 1), weight};
    reference::ShearColumn(columnSource.get(), expectedColumn.get(), 2, shift.offset, weight, backgrounds.plain);
    ASSERT_TRUE(engine_shears::ShearColumns(columnSource.get(), actualColumn.get(), 2, 1, &shift, background));
    ASSERT_TRUE(SameImage(actualColumn.get(), expectedColumn.get()))
        << "column: " << kind.bpp << " bits of type " << kind.type << ", " << sourceWidth << " -> " << width
        << ", offset " << shift.offset << ", weight " << weight;
  }
}

// Shifts for a band: in any order, steady like a rotation's (offsets
// falling or rising by at most one from column to column), or spread over
// thousands of rows.
std::vector<zem::Shift> BandShifts(int trial, int count, int sourceHeight, int height, std::mt19937& random) {
  std::vector<zem::Shift> shifts(count);
  const double slope = std::uniform_real_distribution<double>(-1, 1)(random);
  const double start = std::uniform_real_distribution<double>(-sourceHeight, height)(random);
  for (int i = 0; i < count; ++i) {
    zem::Shift& shift = shifts[i];
    shift.weight = 1 + int(random() % 255);
    if (trial % 4 == 0) {
      shift.offset = -sourceHeight + int(random() % (sourceHeight + height));
    } else if (trial % 4 == 3 && i % 2 == 1) {
      shift.offset = (random() % 2 ? 5000 : -5000) + int(random() % 100);
    } else {
      shift.offset = int(std::floor(start - slope * i));
    }
  }
  return shifts;
}

// The second pass's band of columns against the plain model's columns,
// one at a time, with steady shifts and shifts in any order.
TEST(Reference, ColumnBandsMatchThePlainModel) {
  std::mt19937 random(31);
  for (int trial = 0; trial < 800; ++trial) {
    const Kind kind = kKinds[4 + trial % (std::size(kKinds) - 4)];  // all but 1 bit
    const int count = 1 + int(random() % 256), sourceHeight = 1 + int(random() % 60);
    const int height = 1 + int(random() % 90), width = count + int(random() % 5);
    const int firstColumn = int(random() % (width - count + 1));
    Image source = RandomPicture(kind, width, sourceHeight, random);
    Image expected = RandomPicture(kind, width, height, random);
    Image actual(FreeImage_Clone(expected.get()));
    const std::vector<zem::Shift> shifts = BandShifts(trial, count, sourceHeight, height, random);
    const Backgrounds backgrounds = RandomBackground(kind, source.get(), random);
    for (int i = 0; i < count; ++i) {
      reference::ShearColumn(source.get(), expected.get(), firstColumn + i, shifts[i].offset, shifts[i].weight,
                             backgrounds.plain);
    }
    ASSERT_TRUE(
        engine_shears::ShearColumns(source.get(), actual.get(), firstColumn, count, shifts.data(), backgrounds.engine));
    ASSERT_TRUE(SameImage(actual.get(), expected.get()))
        << kind.bpp << " bits of type " << kind.type << ", band of " << count << " from " << firstColumn << ", "
        << sourceHeight << " -> " << height;
  }
}

TEST(Reference, ThreeShearRotationMatchesThePlainModel) {
  std::mt19937 random(23);
  const double fixedAngles[] = {45, -44.999999, 360, 315.000001, 1e-9, -1e-9, 1e-300, 30, -30, 330};
  for (int trial = 0; trial < 400; ++trial) {
    const Kind kind = kKinds[trial % std::size(kKinds)];
    const bool large = trial % 40 == 0;
    int width = 1 + int(random() % (large ? 300 : 40)), height = 1 + int(random() % (large ? 300 : 40));
    if (trial % 17 == 3) width = 1;   // one column
    if (trial % 17 == 5) height = 1;  // one row
    double angle = std::uniform_real_distribution<double>(-45, 45)(random);
    if (trial % 3 == 1) angle = std::uniform_real_distribution<double>(315, 360)(random);
    if (trial % 5 == 2) angle = fixedAngles[(trial / 5) % std::size(fixedAngles)];
    if (angle == 0) continue;
    Image source = RandomPicture(kind, width, height, random);
    Image expected(reference::RotateByShears(source.get(), angle));
    Image actual(zem::RotateByShears(source.get(), angle));
    ASSERT_TRUE(actual);
    ASSERT_TRUE(SameImage(actual.get(), expected.get()))
        << kind.bpp << " bits of type " << kind.type << " (palette " << kind.palette << "), " << width << " x "
        << height << ", angle " << angle;
  }
}

// Angles past 45 degrees: the shears read the quarter or half turn's
// pixels a tile at a time, which must give the bytes of shearing the whole
// turned image (with the source's palette and transparency on it).
TEST(Reference, TurnedRowsMatchShearingTheTurnedImage) {
  std::mt19937 random(41);
  for (int trial = 0; trial < 300; ++trial) {
    const Kind kind = kKinds[trial % std::size(kKinds)];
    const bool large = trial % 29 == 0;  // several tiles of turned rows
    int width = 1 + int(random() % (large ? 700 : 70)), height = 1 + int(random() % (large ? 700 : 70));
    if (trial % 13 == 4) width = 1;
    if (trial % 13 == 6) height = 1;
    const int turn = 1 + trial % 3;
    const double angle = std::uniform_real_distribution<double>(-45, 45)(random);
    if (angle == 0) continue;
    Image source = RandomPicture(kind, width, height, random);
    Image turned(zem::TurnExactly(source.get(), turn));
    if (RGBQUAD* palette = FreeImage_GetPalette(source.get())) {
      std::memcpy(FreeImage_GetPalette(turned.get()), palette, (kind.bpp == 1 ? 2 : 256) * sizeof(RGBQUAD));
    }
    zem::CopyTransparency(source.get(), turned.get());
    Image expected(zem::RotateByShears(turned.get(), angle));
    Image actual(zem::RotateByShears(source.get(), angle, turn));
    ASSERT_TRUE(actual);
    ASSERT_TRUE(SameImage(actual.get(), expected.get()))
        << kind.bpp << " bits of type " << kind.type << " (palette " << kind.palette << "), " << width << " x "
        << height << ", " << turn << " quarter turns, then " << angle;
  }
}

}  // namespace
