// The shears split over threads make the same bytes as on the caller's
// thread alone, for every depth and type, whatever the number of threads.
#include "split_pictures.h"
#include "support/fixtures.h"
#include "zem_rotate.h"

#include <gtest/gtest.h>

namespace {

using fixtures::Image;
using split::kAngles;
using split::kPictures;
using split::Picture;

// Every count here is above 1, because the run on one thread is the picture the others are
// compared with.
const int kThreadCounts[] = {2, 3, 8};

// Goes through the options call with every other option left at zero, so only the thread count and
// the background can change the result.
Image Turned(FIBITMAP* source, double angle, int threads, const ZEM_Colour* background = nullptr) {
  ZEM_RotateOptions options{};
  options.threads = threads;
  options.background = background;
  return Image(ZEM_RotateWith(source, angle, &options));
}

TEST(Threads, EveryCountGivesTheSameBytes) {
  std::uint32_t seed = 1;
  for (const Picture& picture : kPictures) {
    // Each picture draws its own seed, counted up from 1, so a failure comes back with the same
    // pixels on the next run.
    Image source = split::Source(picture, seed++);
    for (double angle : kAngles) {
      Image alone = Turned(source.get(), angle, 1);
      // Stops here on a failed turn, because the comparison below reads both pictures.
      ASSERT_TRUE(alone) << picture.name << " at " << angle;
      for (int threads : kThreadCounts) {
        Image split = Turned(source.get(), angle, threads);
        ASSERT_TRUE(split) << picture.name << " at " << angle;
        EXPECT_TRUE(fixtures::SameSamples(alone.get(), split.get()))
            << picture.name << " at " << angle << " degrees on " << threads << " threads";
      }
    }
  }
}

TEST(Threads, ZeroAndOneThreadAreTheCallersAloneAndMatchTheClassicCall) {
  Image source = fixtures::RandomImage(300, 200, 24, 9);
  const ZEM_Colour blue{0, 0, 255, 255};
  Image classic(ZEM_RotateOnBackground(source.get(), 33, &blue));
  // 5 is in the list so that a split turn on a named background is compared with the classic call
  // as well.
  for (int threads : {0, 1, 5}) {
    Image with = Turned(source.get(), 33, threads, &blue);
    ASSERT_TRUE(with);
    EXPECT_TRUE(fixtures::SameSamples(classic.get(), with.get())) << threads << " threads";
  }
  // Null options have to mean the same as the classic call.
  Image none(ZEM_RotateWith(source.get(), 33, nullptr));
  Image own(ZEM_RotateClassic(source.get(), 33));
  EXPECT_TRUE(fixtures::SameSamples(none.get(), own.get()));
}

}  // namespace
