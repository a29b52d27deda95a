// Allocation failures inside the engine, and the memory it holds. This
// binary is linked with the library's image constructors and
// FreeImage_Unload wrapped (ld --wrap), so that the engine's n-th
// allocation can be made to fail and every image it makes can be counted
// back; it also replaces operator new, so that the engine's own buffers are
// counted with its images' pixel blocks.
#include "support/counted_memory.h"
#include "support/fixtures.h"
#include "support/wrapped_images.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace {

// The bytes of an image's pixel block and palette, as the engine counts them.
unsigned long long ImageBytes(FIBITMAP* image) {
  return static_cast<unsigned long long>(FreeImage_GetPitch(image)) * FreeImage_GetHeight(image) +
         FreeImage_GetColorsUsed(image) * sizeof(RGBQUAD) * (FreeImage_GetBPP(image) <= 8);
}

struct Tracker {
  bool active = false;
  int calls = 0;
  int failAt = -1;  // the call number that fails, or -1
  int live = 0;
  std::vector<std::pair<unsigned, unsigned>> sizes;
  std::map<FIBITMAP*, unsigned long long> images;  // the pixel bytes each image counted

  FIBITMAP* Track(FIBITMAP* image) {
    if (image) {
      counted_memory::Stop();  // the tracker's own records are not the engine's
      ++live;
      sizes.emplace_back(FreeImage_GetWidth(image), FreeImage_GetHeight(image));
      images[image] = ImageBytes(image);
      counted_memory::Resume();
      counted_memory::Add(static_cast<long long>(ImageBytes(image)));
    }
    return image;
  }
  void Forget(FIBITMAP* image) {
    const auto found = images.find(image);
    if (found == images.end()) return;
    counted_memory::Add(-static_cast<long long>(found->second));
    images.erase(found);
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
FIBITMAP* __wrap_FreeImage_AllocateT(FREE_IMAGE_TYPE type, int w, int h, int bpp, unsigned r, unsigned g, unsigned b) {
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
  if (tracker.active && image) tracker.Forget(image);
  __real_FreeImage_Unload(image);
}
}

namespace {

// Runs one rotation under the tracker; returns the result (owned by the
// caller, and no longer counted).
FIBITMAP* TrackedRotation(FIBITMAP* source, double angle, int failAt, const ZEM_RotateOptions* options = nullptr) {
  tracker = Tracker();
  tracker.active = true;
  tracker.failAt = failAt;
  counted_memory::Start();
  FIBITMAP* result = ZEM_RotateWith(source, angle, options);
  counted_memory::Stop();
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

// Each call that says why it gave no image says memory when any one of its
// allocations fails, and leaves nothing: whole turns, windows cut from the
// classic shears' rows and from whole turns, a filter, an orientation.
TEST(AllocationFailure, EachFailingAllocationIsNamedAsMemory) {
  fixtures::Image source = fixtures::RandomImage(23, 14, 24, 3);
  const ZEM_Window window{12, 9, 1, -2};
  ZEM_RotateOptions cubic{};
  cubic.filter = ZEM_FILTER_CUBIC;
  const struct {
    const char* name;
    std::function<ZEM_Status(FIBITMAP**)> call;
  } calls[] = {
      {"whole turn", [&](FIBITMAP** made) { return ZEM_RotateWindowStatus(source.get(), 30, nullptr, nullptr, made); }},
      {"window of rows",
       [&](FIBITMAP** made) { return ZEM_RotateWindowStatus(source.get(), 30, nullptr, &window, made); }},
      {"window of a quarter turn",
       [&](FIBITMAP** made) { return ZEM_RotateWindowStatus(source.get(), 90, nullptr, &window, made); }},
      {"window of a filter",
       [&](FIBITMAP** made) { return ZEM_RotateWindowStatus(source.get(), 30, &cubic, &window, made); }},
      {"orientation", [&](FIBITMAP** made) { return ZEM_OrientStatus(source.get(), 7, made); }},
  };
  // One run of `call` with allocation `failAt` failing (-1: none); the
  // status, with what was made released.
  auto run = [](const std::function<ZEM_Status(FIBITMAP**)>& call, int failAt) {
    tracker = Tracker();
    tracker.active = true;
    tracker.failAt = failAt;
    FIBITMAP* made = nullptr;
    const ZEM_Status status = call(&made);
    if (made) --tracker.live;
    tracker.active = false;
    EXPECT_EQ(made != nullptr, status == ZEM_STATUS_OK);
    FreeImage_Unload(made);
    return status;
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(run(c.call, -1), ZEM_STATUS_OK);
    const int allocations = tracker.calls;
    ASSERT_GT(allocations, 0);
    for (int failAt = 0; failAt < allocations; ++failAt) {
      EXPECT_EQ(run(c.call, failAt), ZEM_STATUS_NO_MEMORY) << "allocation " << failAt;
      EXPECT_EQ(tracker.live, 0) << "allocation " << failAt;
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

// ZEM_RotationBytes against what a rotation really holds at its peak: the
// pixel blocks and palettes of its images (the result's among them) and its
// own buffers. It never says less, and says more only by its allowance for
// a transparency table and by the bound it takes for a band's spread.
TEST(RotationBytes, MatchesWhatTheRotationHolds) {
  const struct {
    int width, height;
    unsigned bpp;
    FREE_IMAGE_TYPE type;
    double angle;
  } cases[] = {
      {300, 200, 24, FIT_BITMAP, 30}, {300, 200, 24, FIT_BITMAP, 100}, {700, 60, 24, FIT_BITMAP, 44},
      {250, 300, 1, FIT_BITMAP, 30},  {250, 300, 1, FIT_BITMAP, -120}, {333, 111, 8, FIT_BITMAP, 10},
      {200, 150, 32, FIT_BITMAP, 45}, {120, 90, 128, FIT_RGBAF, 20},   {90, 120, 64, FIT_DOUBLE, 250},
      {300, 200, 24, FIT_BITMAP, 90}, {301, 201, 1, FIT_BITMAP, 180},  {300, 200, 48, FIT_RGB16, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bpp << " bits of type " << c.type << ", " << c.width << " x " << c.height
                                      << ", " << c.angle << " degrees");
    fixtures::Image source = fixtures::RandomImage(c.width, c.height, c.bpp, 3, c.type);
    const unsigned long long promised = ZEM_RotationBytes(source.get(), c.angle, nullptr);
    fixtures::Image result(TrackedRotation(source.get(), c.angle, -1));
    ASSERT_TRUE(result);
    const unsigned long long held = counted_memory::Peak();
    EXPECT_GE(promised, held);
    EXPECT_LE(promised, held + 256 + held / 50) << "held " << held;
    EXPECT_GE(held, ImageBytes(result.get()));
  }
  fixtures::Image fourBits = fixtures::RandomImage(10, 10, 4, 1);
  EXPECT_EQ(ZEM_RotationBytesWith(fourBits.get(), 30, nullptr), 0u);
  EXPECT_EQ(ZEM_RotationBytes(fourBits.get(), 30, nullptr), 0u) << "refused";
  EXPECT_EQ(ZEM_RotationBytes(nullptr, 30, nullptr), 0u);
}

// The same with threads, each with its band and rows, and with a filter,
// whose images are counted exactly and whose line buffers are bounded.
TEST(RotationBytes, WithThreadsAndFiltersNeverSaysLess) {
  const struct {
    unsigned bpp;
    FREE_IMAGE_TYPE type;
    double angle;
    int threads;
    ZEM_Filter filter;
    double slack;  // how much more it may say, of what is held: threads that
                   // were not all at work at once, the line buffers' bound
                   // (and for sinc, FFTW's buffers, which are not counted here)
  } cases[] = {
      {24, FIT_BITMAP, 30, 4, ZEM_FILTER_CLASSIC, 0.6}, {1, FIT_BITMAP, 100, 3, ZEM_FILTER_CLASSIC, 0.6},
      {24, FIT_BITMAP, 30, 1, ZEM_FILTER_CUBIC, 0.4},   {32, FIT_BITMAP, 120, 2, ZEM_FILTER_LANCZOS3, 0.6},
      {32, FIT_FLOAT, -20, 1, ZEM_FILTER_BEST, 0.4},    {24, FIT_BITMAP, 30, 1, ZEM_FILTER_SINC, 0.6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bpp << " bits of type " << c.type << ", " << c.angle << " degrees, "
                                      << c.threads << " threads, filter " << c.filter);
    fixtures::Image source = fixtures::RandomImage(300, 200, c.bpp, 5, c.type);
    ZEM_RotateOptions options{};
    options.threads = c.threads;
    options.filter = c.filter;
    const unsigned long long promised = ZEM_RotationBytesWith(source.get(), c.angle, &options);
    fixtures::Image result(TrackedRotation(source.get(), c.angle, -1, &options));
    ASSERT_TRUE(result);
    const unsigned long long held = counted_memory::Peak();
    EXPECT_GE(promised, held);
    EXPECT_LE(promised, held + 256 + static_cast<unsigned long long>(held * c.slack)) << "held " << held;
  }
}

}  // namespace
