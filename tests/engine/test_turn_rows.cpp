// A turn made a run of rows at a time gives the rows of the whole turn,
// for every depth and type, whatever the runs it is made in: shears,
// quarter and half turns, and the copy of angle 0.
#include "split_pictures.h"
#include "support/fixtures.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using fixtures::Image;
using split::kPictures;
using split::Picture;

const int kRunRows[] = {1, 7, 64, 1000};
// The shears' angles, then the exact moves (quarter turns either way, a
// half turn, none).
const double kAngles[] = {30, -44, 100, 7.25, 44, -170, 90, -90, 180, 270, 0, 360};

bool IsExact(double angle) { return std::fmod(angle, 90.0) == 0.0; }

struct EndRows {
  void operator()(ZEM_Rows* rows) const { ZEM_EndRows(rows); }
};
using Plan = std::unique_ptr<ZEM_Rows, EndRows>;

// Row `top` (from the top) of `whole` against row `row` of `run`: the
// same bytes (floating-point samples the same numbers, any NaN matching
// any other), the bits of a 1-bit row past its last pixel aside.
bool SameRow(FIBITMAP* whole, int top, FIBITMAP* run, int row) {
  const BYTE* a = FreeImage_GetScanLine(whole, int(FreeImage_GetHeight(whole)) - 1 - top);
  const BYTE* b = FreeImage_GetScanLine(run, int(FreeImage_GetHeight(run)) - 1 - row);
  if (FreeImage_GetBPP(whole) != 1) {
    return fixtures::SameRowSamples(whole, run, int(FreeImage_GetHeight(whole)) - 1 - top,
                                    int(FreeImage_GetHeight(run)) - 1 - row);
  }
  const unsigned bits = FreeImage_GetWidth(whole) * FreeImage_GetBPP(whole);
  if (std::memcmp(a, b, bits / 8) != 0) return false;
  const unsigned tail = bits % 8;
  return tail == 0 || ((a[bits / 8] ^ b[bits / 8]) & BYTE(0xFF00 >> tail)) == 0;
}

TEST(TurnRows, RunsOfEverySizeGiveTheWholeTurnsRows) {
  std::uint32_t seed = 1;
  const ZEM_Colour teal{0, 128, 128, 255};
  for (const Picture& picture : kPictures) {
    Image source = split::Source(picture, seed++);
    for (double angle : kAngles) {
      ZEM_RotateOptions options{};
      options.background = picture.bpp == 24 ? &teal : nullptr;
      Image whole(ZEM_RotateWith(source.get(), angle, &options));
      Plan plan(ZEM_StartRows(source.get(), angle, &options));
      ASSERT_TRUE(whole && plan) << picture.name << " at " << angle;
      int width = 0, height = 0;
      ASSERT_EQ(ZEM_RowsSize(plan.get(), &width, &height), 1);
      ASSERT_EQ(unsigned(width), FreeImage_GetWidth(whole.get()));
      ASSERT_EQ(unsigned(height), FreeImage_GetHeight(whole.get()));
      for (int runRows : kRunRows) {
        for (int top = 0; top < height; top += runRows) {
          Image run(ZEM_RowsPicture(plan.get(), std::min(runRows, height - top)));
          ASSERT_TRUE(run);
          // Whatever the image held before, every byte of its rows is made.
          std::memset(FreeImage_GetBits(run.get()), 0xA5,
                      FreeImage_GetPitch(run.get()) * FreeImage_GetHeight(run.get()));
          ASSERT_EQ(ZEM_MakeRows(plan.get(), top, run.get()), 1);
          for (int row = 0; row < int(FreeImage_GetHeight(run.get())); ++row) {
            ASSERT_TRUE(SameRow(whole.get(), top + row, run.get(), row))
                << picture.name << " at " << angle << " degrees, runs of " << runRows << ", row " << top + row;
            // Pixels moved, never changed: the stored bytes, padding too.
            if (IsExact(angle)) {
              ASSERT_EQ(std::memcmp(FreeImage_GetScanLine(whole.get(), height - 1 - top - row),
                                    FreeImage_GetScanLine(run.get(), int(FreeImage_GetHeight(run.get())) - 1 - row),
                                    FreeImage_GetPitch(run.get())),
                        0)
                  << picture.name << " at " << angle << " degrees, runs of " << runRows << ", row " << top + row;
            }
          }
        }
      }
      Image one(ZEM_RowsPicture(plan.get(), 1));
      if (FreeImage_GetPalette(whole.get())) {  // pictures deeper than 8 bits have none
        EXPECT_EQ(std::memcmp(FreeImage_GetPalette(one.get()), FreeImage_GetPalette(whole.get()),
                              FreeImage_GetColorsUsed(whole.get()) * sizeof(RGBQUAD)),
                  0);
      }
      EXPECT_EQ(FreeImage_GetTransparencyCount(one.get()), FreeImage_GetTransparencyCount(whole.get()));
      EXPECT_EQ(FreeImage_GetDotsPerMeterX(one.get()), FreeImage_GetDotsPerMeterX(whole.get()));
    }
  }
}

TEST(TurnRows, KernelTurnsAreNotPlannedAndRunsMustFit) {
  Image source = fixtures::RandomImage(60, 40, 24, 3);
  ZEM_RotateOptions cubic{};
  cubic.filter = ZEM_FILTER_CUBIC;
  EXPECT_EQ(ZEM_StartRows(source.get(), 20, &cubic), nullptr);
  EXPECT_EQ(ZEM_StartRows(nullptr, 20, nullptr), nullptr);
  ZEM_Rows* refused = nullptr;
  EXPECT_EQ(ZEM_StartRowsStatus(source.get(), 20, &cubic, &refused), ZEM_STATUS_NOT_BY_ROWS);
  for (double angle : {20.0, 90.0, 0.0}) {
    Plan plan(ZEM_StartRows(source.get(), angle, nullptr));
    ASSERT_TRUE(plan) << angle;
    int width = 0, height = 0;
    ZEM_RowsSize(plan.get(), &width, &height);
    EXPECT_EQ(ZEM_RowsPicture(plan.get(), 0), nullptr);
    EXPECT_EQ(ZEM_RowsPicture(plan.get(), height + 1), nullptr);
    Image run(ZEM_RowsPicture(plan.get(), 10));
    EXPECT_EQ(ZEM_MakeRows(plan.get(), height - 9, run.get()), 0) << angle;
    EXPECT_EQ(ZEM_MakeRows(plan.get(), -1, run.get()), 0) << angle;
    Image other = fixtures::RandomImage(width, 10, 8, 4);
    EXPECT_EQ(ZEM_MakeRows(plan.get(), 0, other.get()), 0) << angle;
    EXPECT_EQ(ZEM_MakeRows(plan.get(), height - 10, run.get()), 1) << angle;
  }
  ZEM_EndRows(nullptr);
}

}  // namespace
