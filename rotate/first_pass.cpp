// The first pass, made a band at a time as the second pass reads it.
//
// Pixel X of the first shear's row y is p(X - o) blended with p(X - o - 1),
// o being the row's offset, p the turned input's row y, and the background
// standing in for p(-1) and p(W); pixels further out are background (the
// rule of every shear, shear_row.h). A band of the column pass needs columns b .. b + n
// - 1 of that row, which take source pixels b - o - 1 .. b + n - o - 1 only,
// so each band makes its own n pixels of each row from the input directly
// and no image of the first pass is ever made.
#include "first_pass.h"

#include "column_band.h"
#include "image_rows.h"
#include "parallel.h"
#include "turned_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace zem {
namespace {

// The band's columns of the first shear's rows, the last two kept, made
// from the source pixels a TurnedRows reads.
template <class Math>
class FirstShearRows {
 public:
  using Sample = typename Math::Type;

  // Columns firstColumn .. firstColumn + count - 1 of `first`; false when
  // the memory cannot be had.
  bool Start(const FirstShear& first, int firstColumn, int count) {
    first_ = &first;
    count_ = count;
    channels_ = first.layout.channels;
    memory_.reset(new (std::nothrow) Sample[SamplesFor(first, count)]);
    if (!memory_ || !source_.Start(first, firstColumn, count)) return false;
    const std::size_t row = std::size_t(count) * channels_;
    rows_[0] = memory_.get();
    rows_[1] = rows_[0] + row;
    backgroundRow_ = rows_[1] + row;
    if (first.oneBit) {
      background_[0] = static_cast<Sample>(first.background.byte);
    } else {
      first.background.PixelFor<Math>(channels_, background_);
    }
    for (int i = 0; i < count; ++i) std::copy_n(background_, channels_, backgroundRow_ + std::size_t(i) * channels_);
    return true;
  }

  // The samples these rows hold for a band of `count` columns, and those
  // of their reader.
  static std::size_t SamplesFor(const FirstShear& first, int count) {
    return 3 * std::size_t(count) * first.layout.channels;
  }
  static std::size_t AllSamplesFor(const FirstShear& first, int count) {
    return SamplesFor(first, count) + TurnedRows<Sample>::SamplesFor(first, count);
  }

  const Sample* Row(long long y) {
    Sample* row = rows_[y & 1];
    if (made_[y & 1] != y) {
      Make(y, row);
      made_[y & 1] = y;
    }
    return row;
  }

 private:
  void Fill(Sample* row, long long from, long long to) const {
    if (from < to)
      std::copy(backgroundRow_ + from * channels_, backgroundRow_ + to * channels_, row + from * channels_);
  }

  // Pixel i of the band is first-shear pixel b + i, from source pixel
  // sx = b + i - o: background for sx < 0 or sx > W, blended with the
  // background for sx = 0 and sx = W, and inside with its neighbour.
  void Make(long long y, Sample* row) {
    const typename Math::Weight weight = Math::WeightOf(first_->rowShifts[y].weight);
    const long long width = first_->width, start = source_.Start(y);
    const long long runFrom = std::clamp(-start, 0LL, static_cast<long long>(count_));
    const long long runTo = std::clamp(width + 1 - start, 0LL, static_cast<long long>(count_));
    Fill(row, 0, runFrom);
    Fill(row, std::max(runFrom, runTo), count_);
    if (runFrom >= runTo) return;
    const long long from = std::max(0LL, start + runFrom - 1), to = std::min(width, start + runTo);
    const Sample* pixels = source_.Pixels(y, from, to);
    auto in = [&](long long sx, unsigned k) { return pixels[std::size_t(sx - from) * channels_ + k]; };
    long long i = runFrom;
    if (start + i == 0) {  // source pixel 0, after the background
      for (unsigned k = 0; k < channels_; ++k) row[k + i * channels_] = Math::Blend(in(0, k), background_[k], weight);
      ++i;
    }
    const long long inside = std::min(runTo, width - start);  // the first i whose sx is W
    if (i < inside) {
      const long long samples = (inside - i) * channels_;
      Sample* out = row + i * channels_;
      const Sample* at = pixels + std::size_t(start + i - from) * channels_;
      const Sample* before = at - channels_;
      for (long long j = 0; j < samples; ++j) out[j] = Math::Blend(at[j], before[j], weight);
      i = inside;
    }
    if (i < runTo) {  // the background after source pixel W - 1
      for (unsigned k = 0; k < channels_; ++k) {
        row[k + i * channels_] = Math::Blend(background_[k], in(width - 1, k), weight);
      }
    }
  }

  const FirstShear* first_ = nullptr;
  TurnedRows<Sample> source_;
  int count_ = 0;
  unsigned channels_ = 1;
  std::unique_ptr<Sample[]> memory_;
  Sample* rows_[2] = {nullptr, nullptr};
  long long made_[2] = {-1, -1};
  Sample* backgroundRow_ = nullptr;
  Sample background_[4] = {};
};

// Asks for the source rows a band reads in the step after this one, for an
// input read along its own rows.
void PrefetchStep(const FirstShear& first, long long firstColumn, long long columns, long long fromRow) {
  if (first.turns != 0 || first.oneBit) return;
  const BYTE* bits = FreeImage_GetBits(first.image);
  const unsigned pitch = FreeImage_GetPitch(first.image);
  const long long pixelBytes = first.layout.PixelBytes();
  for (long long y = fromRow; y < std::min(first.height, fromRow + kBandStepRows); ++y) {
    const long long offset = first.rowShifts[y].offset;
    const long long from = std::max(0LL, firstColumn - offset - 1) * pixelBytes;
    const long long to = std::min(first.width, firstColumn + columns - offset) * pixelBytes;
    if (from < to) Prefetch(RowAt(bits, pitch, y) + from, to - from);
  }
}

// One band of `count` columns from `column`, kBandStepRows source rows at
// a time.
template <class Math>
bool ShearOneBand(const FirstShear& first, BYTE* out, FIBITMAP* destination, long long firstRow, long long column,
                  int count, const Shift* columnShifts) {
  using Rows = FirstShearRows<Math>;
  std::unique_ptr<Rows> rows(new (std::nothrow) Rows);
  std::unique_ptr<band::BandShear<Math, Rows>> shear(new (std::nothrow) band::BandShear<Math, Rows>);
  if (!rows || !shear) return false;
  const band::Band band{first.height,
                        out,
                        FreeImage_GetPitch(destination),
                        firstRow,
                        firstRow + FreeImage_GetHeight(destination),
                        count,
                        columnShifts + column};
  if (!rows->Start(first, static_cast<int>(column), count) ||
      !shear->Start(band, first.layout.channels, first.background, rows.get())) {
    return false;
  }
  // The first step is the one that reaches the destination's first row.
  const long long start = std::max<long long>(kBandStepRows - 1, firstRow - shear->Lowest());
  for (long long sourceRow = start; !shear->Done(); sourceRow += kBandStepRows) {
    PrefetchStep(first, column, count, sourceRow + kBandStepRows + 1);
    shear->Through(sourceRow + shear->Lowest());  // the rows that need source rows up to sourceRow
  }
  return true;
}

}  // namespace

bool ShearFirstShearColumns(const FirstShear& first, FIBITMAP* destination, long long firstRow, long long origin,
                            long long from, long long to, const Shift* columnShifts, int bandWidth, int threads) {
  bool done = true;
  WithSampleMath(first.layout, [&](auto math) {
    const long long bands = (to - from + bandWidth - 1) / bandWidth;
    done = ForEachPiece(bands, threads, [&](long long band) {
      const long long column = from + band * bandWidth;
      const int count = static_cast<int>(std::min<long long>(bandWidth, to - column));
      BYTE* out = FreeImage_GetBits(destination) + std::size_t(column - origin) * first.layout.PixelBytes();
      return ShearOneBand<decltype(math)>(first, out, destination, firstRow, column, count, columnShifts);
    });
  });
  return done;
}

unsigned long long BandWorkingBytes(const FirstShear& first, int count, long long spread) {
  unsigned long long bytes = 0;
  WithSampleMath(first.layout, [&](auto math) {
    using Math = decltype(math);
    using Rows = FirstShearRows<Math>;
    bytes = sizeof(Rows) + sizeof(band::BandShear<Math, Rows>) +
            Rows::AllSamplesFor(first, count) * sizeof(typename Math::Type) +
            static_cast<unsigned long long>(WindowRows(spread)) * count * first.layout.PixelBytes();
  });
  return bytes;
}

}  // namespace zem
