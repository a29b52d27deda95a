// Allocation failures inside the engine. This binary is linked with the
// library's image constructors and FreeImage_Unload wrapped (ld --wrap), so
// that the engine's n-th allocation can be made to fail and every image it
// makes can be counted back.
#include "support/fixtures.h"
#include "support/wrapped_images.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct Tracker {
  bool active = false;
  int calls = 0;
  int failAt = -1;  // the call number that fails, or -1
  int live = 0;
  std::vector<std::pair<unsigned, unsigned>> sizes;

  FIBITMAP* Track(FIBITMAP* image) {
    if (image) {
      ++live;
      sizes.emplace_back(FreeImage_GetWidth(image), FreeImage_GetHeight(image));
    }
    return image;
  }
  bool ShouldFail() { return active && calls++ == failAt; }
};

Tracker tracker;

}  // namespace

extern "C" {
FIBITMAP* __wrap_FreeImage_Allocate(int w, int h, int bpp, unsigned r, unsigned g, unsigned b) {
  if (!tracker.active) return __real_FreeImage_Allocate(w, h, bpp, r, g, b);
  if (tracker.ShouldFail()) return nullptr;
  return tracker.Track(__real_FreeImage_Allocate(w, h, bpp, r, g, b));
}
FIBITMAP* __wrap_FreeImage_AllocateT(FREE_IMAGE_TYPE type, int w, int h, int bpp, unsigned r,
                                     unsigned g, unsigned b) {
  if (!tracker.active) return __real_FreeImage_AllocateT(type, w, h, bpp, r, g, b);
  if (tracker.ShouldFail()) return nullptr;
  return tracker.Track(__real_FreeImage_AllocateT(type, w, h, bpp, r, g, b));
}
FIBITMAP* __wrap_FreeImage_Clone(FIBITMAP* image) {
  if (!tracker.active) return __real_FreeImage_Clone(image);
  if (tracker.ShouldFail()) return nullptr;
  return tracker.Track(__real_FreeImage_Clone(image));
}
void __wrap_FreeImage_Unload(FIBITMAP* image) {
  if (tracker.active && image) --tracker.live;
  __real_FreeImage_Unload(image);
}
}

namespace {

// Runs one rotation under the tracker; returns the result (owned by the
// caller, and no longer counted).
FIBITMAP* TrackedRotation(FIBITMAP* source, double angle, int failAt) {
  tracker = Tracker();
  tracker.active = true;
  tracker.failAt = failAt;
  FIBITMAP* result = ZEM_RotateClassic(source, angle);
  if (result) --tracker.live;
  tracker.active = false;
  return result;
}

TEST(AllocationFailure, EachAllocationFailingInTurnGivesNoImageAndLeaksNothing) {
  for (unsigned bpp : {1u, 8u, 24u, 32u}) {
    fixtures::Image source = fixtures::RandomImage(23, 14, bpp, bpp);
    for (double angle : {30.0, 100.0, 90.0, 180.0, 360.0, -45.0}) {
      SCOPED_TRACE(::testing::Message() << bpp << " bits, angle " << angle);
      fixtures::Image whole(TrackedRotation(source.get(), angle, -1));
      ASSERT_TRUE(whole);
      ASSERT_EQ(tracker.live, 0);
      const int allocations = tracker.calls;
      ASSERT_GT(allocations, 0);
      for (int failAt = 0; failAt < allocations; ++failAt) {
        EXPECT_EQ(TrackedRotation(source.get(), angle, failAt), nullptr) << "allocation " << failAt;
        EXPECT_EQ(tracker.live, 0) << "allocation " << failAt;
      }
    }
  }
}

// The images each shear rotation allocates, in order. The first pass is
// made inside the second and has no image. The last pass writes into the
// second intermediate, made as wide as the result, when the depth stays;
// the columns of a wider first intermediate (a wide short picture) are
// kept beside it until then. A 1-bit result is an image of its own.
TEST(AllocationFailure, ShearsMakeTheirImagesAtTheWorkedSizes) {
  using Sizes = std::vector<std::pair<unsigned, unsigned>>;
  const struct {
    int width, height;
    unsigned bpp;
    double angle;
    Sizes sizes;
  } cases[] = {
      {100, 50, 24, -30, {{113, 94}}},
      {100, 50, 8, 30, {{113, 94}}},
      {100, 50, 1, -30, {{113, 94}, {113, 94}}},
      {200, 10, 32, 40, {{161, 137}, {43, 137}}},
  };
  for (const auto& c : cases) {
    fixtures::Image source = fixtures::RandomImage(c.width, c.height, c.bpp, 1);
    fixtures::Image result(TrackedRotation(source.get(), c.angle, -1));
    ASSERT_TRUE(result);
    EXPECT_EQ(tracker.sizes, c.sizes) << c.bpp << " bits, " << c.width << " x " << c.height;
    EXPECT_EQ(tracker.live, 0);
  }
}

}  // namespace
