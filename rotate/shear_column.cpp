// Column shear: moves one column up by offset + weight/256 rows.
//
// The vertical counterpart of the row shear: destination row y + offset
// receives p(y) - left(y) + left(y - 1), each sample on its own, with the
// sample type's left part (samples.h). Written once over the sample type. The background stands in for the row below the run and
// the one above it, so the run's first and last rows blend with it; the rows
// below and above those are background.
#include "column_band.h"
#include "rotate_internal.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

namespace zem {
namespace {

template <class Math>
void ShearOneColumn(FIBITMAP* source, FIBITMAP* destination, int column, int offset, int weight,
                    const Background& background, unsigned channels) {
  using Sample = typename Math::Type;
  const std::size_t pixelBytes = channels * sizeof(Sample);
  const long long sourceHeight = FreeImage_GetHeight(source);
  const long long destinationHeight = FreeImage_GetHeight(destination);
  const unsigned sourcePitch = FreeImage_GetPitch(source);
  const unsigned destinationPitch = FreeImage_GetPitch(destination);
  BYTE* in = FreeImage_GetBits(source) + std::size_t(column) * pixelBytes;
  BYTE* out = FreeImage_GetBits(destination) + std::size_t(column) * pixelBytes;
  const typename Math::Weight fraction = Math::WeightOf(weight);
  Sample fill[4];
  background.PixelFor<Math>(channels, fill);
  auto at = [&](BYTE* column, unsigned pitch, long long y) { return reinterpret_cast<Sample*>(RowAt(column, pitch, y)); };

  // Walk up the column; rows that fall below the destination still blend
  // into the row above, rows above it are dropped.
  Sample before[4];
  std::copy_n(fill, channels, before);
  const long long stop = std::min(sourceHeight, destinationHeight - offset);
  for (long long y = 0; y < stop; ++y) {
    const Sample* pixel = at(in, sourcePitch, y);
    const long long target = y + offset;
    for (unsigned k = 0; k < channels; ++k) {
      if (target >= 0) at(out, destinationPitch, target)[k] = Math::Blend(pixel[k], before[k], fraction);
      before[k] = pixel[k];
    }
  }
  // Background below the run and above its blended top edge.
  FinishOutsideRun(
      sourceHeight, offset, destinationHeight,
      [&](long long from, long long to) {
        for (long long y = from; y < to; ++y) std::copy_n(fill, channels, at(out, destinationPitch, y));
      },
      [&](long long edge) {
        for (unsigned k = 0; k < channels; ++k) at(out, destinationPitch, edge)[k] = Math::Blend(fill[k], before[k], fraction);
      });
}

}  // namespace

void ShearColumn(FIBITMAP* source, FIBITMAP* destination, int column,
                 int offset, int weight, const Background& background) {
  SampleLayout layout{};
  const Capability capability = CapabilityOf(source, &layout);
  assert(capability == Capability::kAnyAngle && FreeImage_GetBPP(source) != 1);
  (void)capability;
  WithSampleMath(layout, [&](auto math) {
    ShearOneColumn<decltype(math)>(source, destination, column, offset, weight, background, layout.channels);
  });
}

namespace {

// The band's samples of the source image's rows, read in place.
template <class Math>
struct ImageRows {
  const BYTE* in;  // the band's first column in row 0
  unsigned pitch;
  long long height;
  int rowBytes;

  const typename Math::Type* Row(long long y) const {
    if (y + kPrefetchRows < height) band::Prefetch<0>(RowAt(in, pitch, y + kPrefetchRows), rowBytes);
    return reinterpret_cast<const typename Math::Type*>(RowAt(in, pitch, y));
  }
};

// One column at a time, for bands whose offsets are too far apart for a
// window of blended rows, or when the window cannot be had.
void ShearColumnByColumn(FIBITMAP* source, FIBITMAP* destination, int firstColumn, int count,
                         const Shift* shifts, const Background& background) {
  for (int i = 0; i < count; ++i) {
    ShearColumn(source, destination, firstColumn + i, shifts[i].offset, shifts[i].weight, background);
  }
}

}  // namespace

// The same bytes as ShearColumn for each of `count` neighbouring columns
// (1 to 256), made row by row across the band so that both images are
// walked along their rows.
void ShearColumnBand(FIBITMAP* source, FIBITMAP* destination, int firstColumn, int count,
                     const Shift* shifts, const Background& background) {
  SampleLayout layout{};
  const Capability capability = CapabilityOf(source, &layout);
  assert(capability == Capability::kAnyAngle && FreeImage_GetBPP(source) != 1);
  assert(count >= 1 && count <= kMaxBand);
  (void)capability;

  const std::size_t pixelBytes = layout.PixelBytes();
  const long long height = FreeImage_GetHeight(source);
  const band::Band band{height,
                        FreeImage_GetBits(destination) + std::size_t(firstColumn) * pixelBytes,
                        FreeImage_GetPitch(destination),
                        FreeImage_GetHeight(destination),
                        count,
                        shifts};
  bool done = false;
  WithSampleMath(layout, [&](auto math) {
    using Math = decltype(math);
    ImageRows<Math> rows{FreeImage_GetBits(source) + std::size_t(firstColumn) * pixelBytes,
                         FreeImage_GetPitch(source), height, count * int(pixelBytes)};
    done = band::ShearBandOf<Math>(band, layout.channels, background, rows);
  });
  if (!done) ShearColumnByColumn(source, destination, firstColumn, count, shifts, background);
}

}  // namespace zem
