/*
 * Checks with gtest that two pictures agree in type, size, colour description, metadata and stored
 * rows. The helpers turn palette, transparency table, profile and background into strings, so that
 * each pair can be compared whole. Existence, width, height and pitch are asserted, since the row
 * comparison relies on them; the other properties are only expected, so that one run can report
 * several differences.
 */
#include "support/same_picture.h"

#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace fixtures {
namespace {

std::string PaletteOf(FIBITMAP* picture) {
  const RGBQUAD* palette = FreeImage_GetPalette(picture);
  // The length is given in bytes, four an entry, so zero bytes are kept and the reserved byte
  // counts too.
  return palette ? std::string(reinterpret_cast<const char*>(palette), FreeImage_GetColorsUsed(picture) * 4) : "";
}

std::string TableOf(FIBITMAP* picture) {
  return std::string(reinterpret_cast<const char*>(FreeImage_GetTransparencyTable(picture)),
                     FreeImage_GetTransparencyCount(picture));
}

std::string ProfileOf(FIBITMAP* picture) {
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(picture);
  return std::to_string(profile->flags) + "/" + std::string(static_cast<const char*>(profile->data), profile->size);
}

std::string BackgroundOf(FIBITMAP* picture) {
  RGBQUAD colour{};
  return FreeImage_GetBackgroundColor(picture, &colour) ? std::string(reinterpret_cast<const char*>(&colour), 4)
                                                        : "none";
}

}  // namespace

// A failed ASSERT returns from here only; the calling test goes on.
void ExpectSamePicture(FIBITMAP* ours, FIBITMAP* theirs) {
  ASSERT_TRUE(ours);
  ASSERT_TRUE(theirs);
  EXPECT_EQ(FreeImage_GetImageType(ours), FreeImage_GetImageType(theirs));
  EXPECT_EQ(FreeImage_GetBPP(ours), FreeImage_GetBPP(theirs));
  ASSERT_EQ(FreeImage_GetWidth(ours), FreeImage_GetWidth(theirs));
  ASSERT_EQ(FreeImage_GetHeight(ours), FreeImage_GetHeight(theirs));
  ASSERT_EQ(FreeImage_GetPitch(ours), FreeImage_GetPitch(theirs));
  EXPECT_EQ(FreeImage_GetColorType(ours), FreeImage_GetColorType(theirs));
  EXPECT_EQ(FreeImage_GetRedMask(ours), FreeImage_GetRedMask(theirs));
  EXPECT_EQ(FreeImage_GetGreenMask(ours), FreeImage_GetGreenMask(theirs));
  EXPECT_EQ(FreeImage_GetBlueMask(ours), FreeImage_GetBlueMask(theirs));
  // Compared inside EXPECT_TRUE so that a failure prints the message and not the raw bytes.
  EXPECT_TRUE(PaletteOf(ours) == PaletteOf(theirs)) << "palettes differ";
  EXPECT_EQ(FreeImage_IsTransparent(ours), FreeImage_IsTransparent(theirs));
  EXPECT_TRUE(TableOf(ours) == TableOf(theirs)) << "transparency tables differ";
  EXPECT_EQ(BackgroundOf(ours), BackgroundOf(theirs));
  EXPECT_EQ(FreeImage_GetDotsPerMeterX(ours), FreeImage_GetDotsPerMeterX(theirs));
  EXPECT_EQ(FreeImage_GetDotsPerMeterY(ours), FreeImage_GetDotsPerMeterY(theirs));
  EXPECT_TRUE(ProfileOf(ours) == ProfileOf(theirs)) << "profiles differ";
  EXPECT_TRUE(fixtures::TagsOf(ours) == fixtures::TagsOf(theirs)) << "metadata differs";
  const unsigned pitch = FreeImage_GetPitch(ours);
  int differing = 0;
  for (unsigned y = 0; y < FreeImage_GetHeight(ours); ++y) {
    // Whole pitch: padding must match as well, and NaNs bit for bit, unlike in SameSamples.
    // Counting rows gives one failure in place of one a row.
    differing += std::memcmp(FreeImage_GetScanLine(ours, int(y)), FreeImage_GetScanLine(theirs, int(y)), pitch) != 0;
  }
  EXPECT_EQ(differing, 0) << "rows differ";
}

}  // namespace fixtures
