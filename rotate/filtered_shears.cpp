// Three-shear rotation with a resampling kernel (kernels.h): the same three
// passes as the classic shears, a row shear by tan(a/2), a column shear by
// -sin(a) and a row shear by tan(a/2), each moving its rows or columns by
// the kernel, about the exact centre of every canvas.
#include "filtered_shears.h"

#include "filter_table.h"
#include "filtered_lines.h"
#include "kernels.h"
#include "parallel.h"
#include "background.h"
#include "exact_turns.h"
#include "image_rows.h"
#include "samples.h"
#include "shear_geometry.h"
#include "transparency.h"
#include "tuning.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace zem {
namespace {

// Where one row or column of a pass reads from: output sample j takes
// weights[i] of source sample first + j + i, for i in 0 .. taps - 1.
struct LineShift {
  long long first;
  const float* weights;
};

// The shift of a line starting at `start`, its weights written to `store`
// (2 x radius of them).
LineShift ShiftOf(const FilterRow& filter, double start, float* store) {
  ShiftWeights(filter, start - std::floor(start), store);
  return {FirstTap(filter.radius, start), store};
}

// A row or a column of an image: its first pixel, the bytes from one pixel
// to the next, and its length in pixels.
struct Line {
  BYTE* first;
  std::ptrdiff_t step;
  long long length;
};

// Samples are summed in float, or in double for 32-bit integers and
// doubles, whose values float cannot hold exactly.
template <class Sample>
using SumOf = typename std::conditional<(sizeof(Sample) >= 4 && !std::is_same<Sample, float>::value), double,
                                        float>::type;

// A sum as a sample: integers rounded half up, floor(value + 0.5), after
// clamping to the type's range (NaN counts as its lowest value); floating
// point as it is.
template <class Sample, class Sum>
Sample Stored(Sum value) {
  if (std::is_floating_point<Sample>::value) return static_cast<Sample>(value);
  const Sum low = static_cast<Sum>(std::numeric_limits<Sample>::lowest());
  const Sum high = static_cast<Sum>(std::numeric_limits<Sample>::max());
  value = value > low ? value : low;  // NaN too
  value = value < high ? value : high;
  const Sum half = value + Sum(0.5);
  // Truncation is the floor for what is not negative.
  if (std::is_unsigned<Sample>::value) return static_cast<Sample>(half);
  long long whole = static_cast<long long>(half);
  if (static_cast<Sum>(whole) > half) --whole;
  return static_cast<Sample>(whole);
}

// Adjacent lines of an image taken together: `count` rows or columns from
// `first`, `across` bytes apart, each of `length` pixels `step` bytes apart.
// A single row may go on elsewhere: its pixels from `split` on are read
// from `rest`.
struct Lines {
  BYTE* first;
  std::ptrdiff_t step, across;
  long long length;
  int count;
  const BYTE* rest = nullptr;
  long long split = -1;  // -1: the whole line is at `first`
};

// The channels of a group of source lines as sums, each with `taps`
// background samples on either side, the output lines' sums, and one
// line's weights as sums: the working memory of one group.
template <class Sum>
struct LineBuffers {
  std::unique_ptr<Sum[]> source, sums, weights;
  std::size_t sourceSize = 0, sumsSize = 0, weightsSize = 0;

  // Room for `source`, `sums` and `weights` values, kept from one group to
  // the next; what they hold is left as it was (every value used is
  // written first).
  void Reserve(std::size_t sourceCount, std::size_t sumsCount, std::size_t weightsCount) {
    Grow(source, sourceSize, sourceCount);
    Grow(sums, sumsSize, sumsCount);
    Grow(weights, weightsSize, weightsCount);
  }

  static void Grow(std::unique_ptr<Sum[]>& values, std::size_t& size, std::size_t count) {
    if (count <= size) return;
    values.reset(new Sum[count]);
    size = count;
  }

  // The weights of `shift` as sums.
  const Sum* WeightsOf(const LineShift& shift, int taps) {
    for (int i = 0; i < taps; ++i) weights[i] = static_cast<Sum>(shift.weights[i]);
    return weights.get();
  }
};

// Where output sample j of a line reaches the source: from `begin` to `end`
// it does, and elsewhere every tap falls outside, giving the background.
struct Reach {
  long long begin, end;
};

Reach ReachOf(const LineShift& shift, int taps, long long inLength, long long outLength) {
  const long long begin = std::min(outLength, std::max(0LL, 1 - taps - shift.first));
  return {begin, std::max(begin, std::min(outLength, inLength - shift.first))};
}

// sums[m] = the sum over i < taps of weights[i] x from[m + i x stride],
// added in the order of i from 0, for m from begin to end. A block of
// outputs is taken tap after tap, so that every step runs along the line
// in vector operations whatever the number of taps.
template <class Sum>
void Convolve(const Sum* __restrict from, std::ptrdiff_t stride, const Sum* __restrict weights, int taps,
              Sum* __restrict sums, long long begin, long long end) {
  for (long long low = begin; low < end; low += kSummedOutputs) {
    const long long high = std::min(end, low + kSummedOutputs);
    for (long long m = low; m < high; ++m) sums[m] = 0;
    for (int i = 0; i < taps; ++i) {
      const Sum weight = weights[i];
      const Sum* __restrict tap = from + i * stride;
      for (long long m = low; m < high; ++m) sums[m] += weight * tap[m];
    }
  }
}

// The samples of a group of lines into planes, one a channel of a line,
// `length` apart: plane b x channels + c holds channel c of line b.
template <class Sample, unsigned kChannels, class Sum>
void Gather(const Lines& in, Sum* planes, std::size_t length) {
  for (long long k = 0; k < in.length; ++k) {
    const BYTE* pixel = in.split >= 0 && k >= in.split ? in.rest + (k - in.split) * in.step : in.first + k * in.step;
    Sum* plane = planes + k;
    for (int b = 0; b < in.count; ++b, pixel += in.across) {
      const Sample* samples = reinterpret_cast<const Sample*>(pixel);
      for (unsigned c = 0; c < kChannels; ++c, plane += length) *plane = static_cast<Sum>(samples[c]);
    }
  }
}

// The sums of a group of lines back into their pixels; outside its reach a
// line's pixels are the background.
template <class Sample, unsigned kChannels, class Sum>
void Scatter(const Sum* planes, std::size_t length, const Reach* reaches, const Sample* background, const Lines& out) {
  for (long long j = 0; j < out.length; ++j) {
    BYTE* pixel = out.first + j * out.step;
    const Sum* plane = planes + j;
    for (int b = 0; b < out.count; ++b, pixel += out.across) {
      Sample* samples = reinterpret_cast<Sample*>(pixel);
      if (j >= reaches[b].begin && j < reaches[b].end) {
        for (unsigned c = 0; c < kChannels; ++c, plane += length) samples[c] = Stored<Sample, Sum>(*plane);
      } else {
        for (unsigned c = 0; c < kChannels; ++c, plane += length) samples[c] = background[c];
      }
    }
  }
}

// One pass over a group of lines: output sample j of every channel of line
// b is the kernel's sum, in the order of its weights, over the source
// samples that shifts[b] reaches, the background outside the source. The
// lines are read and written across the group, pixel after pixel, so that
// columns are taken a cache line at a time.
template <class Sample, unsigned kChannels>
void ResampleChannels(const Lines& in, const Lines& out, const LineShift* shifts, int taps, const Sample* background,
                      LineBuffers<SumOf<Sample>>& buffers) {
  using Sum = SumOf<Sample>;
  const unsigned channels = kChannels;
  const std::size_t planes = std::size_t(in.count) * channels;
  const std::size_t sourceLength = std::size_t(in.length + 2 * taps), outLength = std::size_t(out.length);
  buffers.Reserve(planes * sourceLength, planes * outLength, std::size_t(taps));
  for (std::size_t plane = 0; plane < planes; ++plane) {
    Sum* source = buffers.source.get() + plane * sourceLength;
    const Sum outside = static_cast<Sum>(background[plane % channels]);
    std::fill(source, source + taps, outside);
    std::fill(source + taps + in.length, source + sourceLength, outside);
  }
  Gather<Sample, kChannels>(in, buffers.source.get() + taps, sourceLength);
  for (std::size_t plane = 0; plane < planes; ++plane) {
    const LineShift& shift = shifts[plane / channels];
    const Reach reach = ReachOf(shift, taps, in.length, out.length);
    // Output j reads source samples first + j + i, i < taps: in the buffer
    // at taps + first + j + i.
    const Sum* from = buffers.source.get() + plane * sourceLength + taps + shift.first;
    Sum* sums = buffers.sums.get() + plane * outLength;
    Convolve(from, 1, buffers.WeightsOf(shift, taps), taps, sums, reach.begin, reach.end);
  }
  Reach reaches[kMaxColumnGroup];
  for (int b = 0; b < in.count; ++b) reaches[b] = ReachOf(shifts[b], taps, in.length, out.length);
  Scatter<Sample, kChannels>(buffers.sums.get(), outLength, reaches, background, out);
}

// One row: the same sums as ResampleChannels makes of a group of one line,
// with the row's channels kept interleaved, which lets every step run over
// the row from one end to the other.
template <class Sample, unsigned kChannels>
void ResampleRow(const Lines& in, const Lines& out, const LineShift& shift, int taps, const Sample* background,
                 LineBuffers<SumOf<Sample>>& buffers) {
  using Sum = SumOf<Sample>;
  const std::size_t sourceLength = std::size_t(in.length + 2 * taps) * kChannels;
  buffers.Reserve(sourceLength, std::size_t(out.length) * kChannels, std::size_t(taps));
  Sum* source = buffers.source.get();
  for (int k = 0; k < taps; ++k) {
    for (unsigned c = 0; c < kChannels; ++c) {
      source[k * kChannels + c] = static_cast<Sum>(background[c]);
      source[(taps + in.length + k) * kChannels + c] = static_cast<Sum>(background[c]);
    }
  }
  const long long head = in.split >= 0 ? in.split : in.length;
  const Sample* samples = reinterpret_cast<const Sample*>(in.first);
  for (long long m = 0; m < head * long(kChannels); ++m) source[taps * kChannels + m] = static_cast<Sum>(samples[m]);
  const Sample* rest = reinterpret_cast<const Sample*>(in.rest);
  for (long long m = 0; m < (in.length - head) * long(kChannels); ++m) {
    source[(taps + head) * kChannels + m] = static_cast<Sum>(rest[m]);
  }
  const Reach reach = ReachOf(shift, taps, in.length, out.length);
  // Output sample j reads source samples first + j + i: in the buffer at
  // taps + first + j + i.
  const Sum* from = source + (taps + shift.first) * long(kChannels);
  Sum* sums = buffers.sums.get();
  const long long begin = reach.begin * kChannels, end = reach.end * kChannels;
  // The kernel over the row with its channels interleaved.
  Convolve(from, std::ptrdiff_t(kChannels), buffers.WeightsOf(shift, taps), taps, sums, begin, end);
  Sample* target = reinterpret_cast<Sample*>(out.first);
  for (long long j = 0; j < reach.begin; ++j) std::copy(background, background + kChannels, target + j * kChannels);
  for (long long m = begin; m < end; ++m) target[m] = Stored<Sample, Sum>(sums[m]);
  for (long long j = reach.end; j < out.length; ++j) std::copy(background, background + kChannels, target + j * kChannels);
}

template <class Sample>
void ResampleLines(const Lines& in, const Lines& out, const LineShift* shifts, int taps, unsigned channels,
                   const Sample* background, LineBuffers<SumOf<Sample>>& buffers) {
  if (in.count == 1 && in.step == std::ptrdiff_t(channels * sizeof(Sample))) {
    switch (channels) {
      case 1: return ResampleRow<Sample, 1>(in, out, shifts[0], taps, background, buffers);
      case 3: return ResampleRow<Sample, 3>(in, out, shifts[0], taps, background, buffers);
      default: return ResampleRow<Sample, 4>(in, out, shifts[0], taps, background, buffers);
    }
  }
  switch (channels) {
    case 1: return ResampleChannels<Sample, 1>(in, out, shifts, taps, background, buffers);
    case 3: return ResampleChannels<Sample, 3>(in, out, shifts, taps, background, buffers);
    default: return ResampleChannels<Sample, 4>(in, out, shifts, taps, background, buffers);
  }
}

OwnedImage Canvas(long long width, long long height, const SampleLayout& layout, unsigned bpp) {
  if (width < 1 || height < 1 || width > kMaxCanvasSide || height > kMaxCanvasSide) return nullptr;
  return OwnedImage(FreeImage_AllocateT(layout.type, int(width), int(height), int(bpp), 0, 0, 0));
}

Lines RowsOf(FIBITMAP* image, long long row, unsigned pixelBytes) {
  return {RowAt(FreeImage_GetBits(image), FreeImage_GetPitch(image), row), std::ptrdiff_t(pixelBytes), 0,
          FreeImage_GetWidth(image), 1};
}

// Row `row` of the second pass, `length` pixels: the first of them in
// `image`, those past its width in `beyond` (null when there are none).
Lines SecondPassRow(FIBITMAP* image, FIBITMAP* beyond, long long row, long long length, unsigned pixelBytes) {
  Lines line = RowsOf(image, row, pixelBytes);
  line.length = length;
  if (beyond) {
    line.rest = RowAt(FreeImage_GetBits(beyond), FreeImage_GetPitch(beyond), row);
    line.split = FreeImage_GetWidth(image);
  }
  return line;
}

Lines ColumnsOf(FIBITMAP* image, long long column, int count, unsigned pixelBytes) {
  return {FreeImage_GetBits(image) + column * pixelBytes, std::ptrdiff_t(FreeImage_GetPitch(image)),
          std::ptrdiff_t(pixelBytes), FreeImage_GetHeight(image), count};
}

// Everything the three passes share.
struct FilteredTurn {
  const FilterRow* filter;
  int taps;
  SampleLayout layout;
  unsigned bpp;
  bool premultiplied;
  Background background;
  int threads;
};

// Pass 1 or 3: row r of `to` is the line rowOf(r) moved by start(r); with
// `premultiply` the source rows are premultiplied first, with
// `unpremultiply` the written rows divided back. Each line is read whole
// before its row is written, so `to` may be where the rows come from.
template <class Sample, class RowOf, class Start>
bool ShearRows(const FilteredTurn& turn, RowOf rowOf, FIBITMAP* to, Start start, bool premultiply,
               bool unpremultiply) {
  const unsigned pixelBytes = turn.layout.PixelBytes();
  Sample background[4];
  turn.background.PixelFor<SampleMath<Sample>>(turn.layout.channels, background);
  const long long rows = FreeImage_GetHeight(to);
  return ForEachPiece((rows + kFilteredRowsPerPiece - 1) / kFilteredRowsPerPiece, turn.threads, [&](long long piece) {
    try {
      LineBuffers<SumOf<Sample>> buffers;
      std::vector<float> weights(std::size_t(turn.taps));
      std::vector<BYTE> premultiplied;
      for (long long r = piece * kFilteredRowsPerPiece; r < std::min(rows, (piece + 1) * kFilteredRowsPerPiece); ++r) {
        Lines in = rowOf(r);
        if (premultiply) {
          premultiplied.resize(std::size_t(in.length) * pixelBytes);
          PremultiplyRow(turn.layout, in.first, premultiplied.data(), in.length);
          in.first = premultiplied.data();
        }
        const Lines out = RowsOf(to, r, pixelBytes);
        const LineShift shift = ShiftOf(*turn.filter, start(r), weights.data());
        ResampleLines<Sample>(in, out, &shift, turn.taps, turn.layout.channels, background, buffers);
        if (unpremultiply) UnpremultiplyRow(turn.layout, out.first, out.length);
      }
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  });
}

// Pass 2: column c of the second pass is column c of `from` moved by
// start(c), for c from `begin` to `end`; it is written into column
// c - begin of `to`.
template <class Sample, class Start>
bool ShearColumnsFiltered(const FilteredTurn& turn, FIBITMAP* from, long long begin, long long end, FIBITMAP* to,
                          Start start) {
  const unsigned pixelBytes = turn.layout.PixelBytes();
  Sample background[4];
  turn.background.PixelFor<SampleMath<Sample>>(turn.layout.channels, background);
  const int group = ColumnGroupFor(pixelBytes);
  const long long groups = (end - begin + group - 1) / group;
  return ForEachPiece((groups + kColumnGroupsPerPiece - 1) / kColumnGroupsPerPiece, turn.threads, [&](long long piece) {
    try {
      LineBuffers<SumOf<Sample>> buffers;
      LineShift shifts[kMaxColumnGroup];
      std::vector<float> weights(std::size_t(group) * std::size_t(turn.taps));
      for (long long g = piece * kColumnGroupsPerPiece; g < std::min(groups, (piece + 1) * kColumnGroupsPerPiece); ++g) {
        const long long column = begin + g * group;
        const int count = int(std::min<long long>(group, end - column));
        for (int b = 0; b < count; ++b) {
          shifts[b] = ShiftOf(*turn.filter, start(column + b), weights.data() + std::size_t(b) * std::size_t(turn.taps));
        }
        ResampleLines<Sample>(ColumnsOf(from, column, count, pixelBytes),
                              ColumnsOf(to, column - begin, count, pixelBytes), shifts, turn.taps,
                              turn.layout.channels, background, buffers);
      }
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  });
}

template <class Sample>
FIBITMAP* ThreePasses(const FilteredTurn& turn, FIBITMAP* source, const ShearGeometry& geometry) {
  const FilteredLines lines = FilteredLinesOf(geometry);
  const long long height = geometry.height;
  const long long firstWidth = lines.firstWidth, secondHeight = lines.secondHeight, resultWidth = lines.resultWidth;

  const unsigned pixelBytes = turn.layout.PixelBytes();
  OwnedImage first = Canvas(firstWidth, height, turn.layout, turn.bpp);
  if (!first) return nullptr;
  auto sourceRow = [&](long long r) { return RowsOf(source, r, pixelBytes); };
  auto firstStart = [&](long long r) { return lines.FirstStart(r); };
  if (!ShearRows<Sample>(turn, sourceRow, first.get(), firstStart, turn.premultiplied, false)) return nullptr;

  // The last pass works in place in the second's image, which is made as
  // wide as the result; columns of the second pass past that wait in
  // `beyond` until the last pass reads them.
  OwnedImage second = Canvas(resultWidth, secondHeight, turn.layout, turn.bpp);
  OwnedImage beyond = firstWidth > resultWidth ? Canvas(firstWidth - resultWidth, secondHeight, turn.layout, turn.bpp)
                                               : nullptr;
  if (!second || (firstWidth > resultWidth && !beyond)) return nullptr;
  auto secondStart = [&](long long c) { return lines.SecondStart(c); };
  const long long kept = std::min(firstWidth, resultWidth);
  if (!ShearColumnsFiltered<Sample>(turn, first.get(), 0, kept, second.get(), secondStart) ||
      (beyond && !ShearColumnsFiltered<Sample>(turn, first.get(), kept, firstWidth, beyond.get(), secondStart))) {
    return nullptr;
  }
  first.reset();

  auto secondRow = [&](long long r) { return SecondPassRow(second.get(), beyond.get(), r, firstWidth, pixelBytes); };
  auto lastStart = [&](long long r) { return lines.LastStart(r); };
  if (!ShearRows<Sample>(turn, secondRow, second.get(), lastStart, false, turn.premultiplied)) return nullptr;
  return second.release();
}

}  // namespace

bool UsesKernel(FIBITMAP* image, ZEM_Filter filter) {
  const FilterRow* row = FilterRowOf(filter);
  if (!row || !row->kernel) return false;
  if (CapabilityOf(image) != Capability::kAnyAngle) return false;
  return FreeImage_GetBPP(image) != 1 && !MovesByWholePixels(image);
}

FIBITMAP* RotateFiltered(FIBITMAP* image, double angle, int turns, const FilterRow& filter, const ZEM_Colour* colour,
                         int threads) {
  OwnedImage turned;
  if (turns != 0) {
    turned.reset(TurnExactly(image, turns));
    if (!turned) return nullptr;
  }
  FIBITMAP* source = turned ? turned.get() : image;
  FilteredTurn turn{};
  turn.filter = &filter;
  turn.taps = 2 * filter.radius;
  CapabilityOf(image, &turn.layout);
  turn.bpp = FreeImage_GetBPP(image);
  const Backdrop backdrop = BackdropOf(image, turn.layout, colour);
  turn.premultiplied = backdrop.premultiplied;
  turn.background = backdrop.background;
  turn.threads = threads;
  const ShearGeometry geometry = GeometryOf(image, angle, turns);
  FIBITMAP* result = nullptr;
  WithSampleMath(turn.layout, [&](auto math) {
    using Sample = typename decltype(math)::Type;
    result = ThreePasses<Sample>(turn, source, geometry);
  });
  return result;
}

unsigned long long FilteredBytes(FIBITMAP* image, double angle, int turns, const FilterRow& filter, int threads) {
  SampleLayout layout{};
  CapabilityOf(image, &layout);
  const unsigned bpp = FreeImage_GetBPP(image);
  const ShearGeometry geometry = GeometryOf(image, angle, turns);
  const FilteredLines lines = FilteredLinesOf(geometry);
  const long long width = geometry.width, height = geometry.height;
  const long long firstWidth = lines.firstWidth, secondHeight = lines.secondHeight, resultWidth = lines.resultWidth;
  unsigned long long bytes = PixelBlockBytes(firstWidth, height, bpp) + PixelBlockBytes(resultWidth, secondHeight, bpp);
  if (firstWidth > resultWidth) bytes += PixelBlockBytes(firstWidth - resultWidth, secondHeight, bpp);
  if (turns != 0) bytes += PixelBlockBytes(width, height, bpp);
  // Each thread's lines: a group of source and output lines as sums of
  // double precision at most, a premultiplied row, and the group's weights.
  const unsigned long long taps = 2 * static_cast<unsigned long long>(filter.radius);
  const long long longest = std::max({firstWidth, secondHeight, resultWidth}) + 2 * filter.radius + 1;
  const unsigned long long group = static_cast<unsigned long long>(ColumnGroupFor(layout.PixelBytes()));
  const unsigned long long perThread = 2 * group * static_cast<unsigned long long>(longest) * layout.channels *
                                           sizeof(double) +
                                       static_cast<unsigned long long>(longest) * layout.PixelBytes() +
                                       group * taps * sizeof(float) + taps * sizeof(double);
  return bytes + static_cast<unsigned long long>(std::max(threads, 1)) * perThread;
}

}  // namespace zem
