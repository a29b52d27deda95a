// Three-shear rotation with a filter of the table (filter_table.h): the
// same three passes as the classic shears, a row shear by tan(a/2), a
// column shear by -sin(a) and a row shear by tan(a/2), each moving its rows
// or columns by the filter's kernel or by band-limited shifts, about the
// exact centre of every canvas. The two intermediate images hold the sums
// unrounded (float, or double where the samples need it); only the last
// pass rounds to the sample type.
#include "filtered_shears.h"

#include "background.h"
#include "band_limited.h"
#include "exact_turns.h"
#include "filter_table.h"
#include "filtered_lines.h"
#include "image_rows.h"
#include "kernels.h"
#include "parallel.h"
#include "samples.h"
#include "shear_geometry.h"
#include "transparency.h"
#include "tuning.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace zem {
namespace {

// Where one row or column of a pass reads from: output sample j takes
// weights[i] of source sample first + j + i, for i in 0 .. taps - 1.
// A band-limited filter takes instead the line at first + radius - 1 + j +
// fraction, and has no weights.
struct LineShift {
  long long first;
  double fraction;
  const float* weights;
};

// The shift of a line starting at `start`, its weights, if any, written to
// `store` (2 x radius of them).
LineShift ShiftOf(const FilterRow& filter, double start, float* store) {
  const double fraction = start - std::floor(start);
  if (filter.bandLimited) return {FirstTap(filter.radius, start), fraction, nullptr};
  ShiftWeights(filter, fraction, store);
  return {FirstTap(filter.radius, start), fraction, store};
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
using SumOf =
    typename std::conditional<(sizeof(Sample) >= 4 && !std::is_same<Sample, float>::value), double, float>::type;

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

// An 8-bit picture's intermediate sample: its sum in 64ths, kept to
// -512 .. 512 (ringing past the picture's range included), six bits finer
// than the picture's own; stored as 32768 + the 64ths, rounded to the
// nearest in the sums' precision (x 64 + 32768.5, truncated), which keeps
// to arithmetic the processor does on many values at once. Every other
// type keeps its sums (SumOf) as they are.
struct Sixtyfourths {
  std::uint16_t raw;
};
const int kSixtyfourthsZero = 32768;

template <class Sample>
using MidOf = typename std::conditional<std::is_same<Sample, BYTE>::value, Sixtyfourths, SumOf<Sample>>::type;

// A sample of a source line, as a sum.
template <class Sum, class In>
Sum AsSum(In value) {
  return static_cast<Sum>(value);
}
template <class Sum>
Sum AsSum(Sixtyfourths value) {
  return static_cast<Sum>(int(value.raw) - kSixtyfourthsZero) * static_cast<Sum>(1.0 / 64);
}

// A sum as an output sample: Stored, or the nearest 64ths, clamped.
template <class Out>
struct Store {
  template <class Sum>
  static Out Of(Sum value) {
    return Stored<Out, Sum>(value);
  }
};
template <>
struct Store<Sixtyfourths> {
  template <class Sum>
  static Sixtyfourths Of(Sum value) {
    Sum shifted = value * Sum(64) + Sum(kSixtyfourthsZero + 0.5);
    shifted = shifted > Sum(0) ? shifted : Sum(0);  // NaN too
    shifted = shifted < Sum(65535) ? shifted : Sum(65535);
    return {static_cast<std::uint16_t>(static_cast<int>(shifted))};
  }
};

// A picture's sample as a sample of a pass's line.
template <class Kept, class Sample>
Kept FromSample(Sample value) {
  return static_cast<Kept>(value);
}
template <>
Sixtyfourths FromSample<Sixtyfourths, BYTE>(BYTE value) {
  return {static_cast<std::uint16_t>(kSixtyfourthsZero + value * 64)};
}

// Adjacent lines of an image taken together: `count` rows or columns from
// `first`, `across` bytes apart, each of `length` pixels `step` bytes apart.
struct Lines {
  BYTE* first;
  std::ptrdiff_t step, across;
  long long length;
  int count;
};

// The channels of a group of source lines as sums, each with `taps`
// background samples on either side, the output lines' sums, and one
// line's weights as sums: the working memory of one group; and for a
// band-limited filter, the shifter of the pass.
template <class Sum>
struct LineBuffers {
  std::unique_ptr<Sum[]> source, sums, weights;
  std::size_t sourceSize = 0, sumsSize = 0, weightsSize = 0;
  LineShifter<Sum>* shifter = nullptr;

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
template <class In, unsigned kChannels, class Sum>
void Gather(const Lines& in, Sum* planes, std::size_t length) {
  for (long long k = 0; k < in.length; ++k) {
    const BYTE* pixel = in.first + k * in.step;
    Sum* plane = planes + k;
    for (int b = 0; b < in.count; ++b, pixel += in.across) {
      const In* samples = reinterpret_cast<const In*>(pixel);
      for (unsigned c = 0; c < kChannels; ++c, plane += length) *plane = AsSum<Sum>(samples[c]);
    }
  }
}

// The sums of a group of lines back into their pixels; outside its reach a
// line's pixels are the background.
template <class Out, unsigned kChannels, class Sum>
void Scatter(const Sum* planes, std::size_t length, const Reach* reaches, const Out* background, const Lines& out) {
  for (long long j = 0; j < out.length; ++j) {
    BYTE* pixel = out.first + j * out.step;
    const Sum* plane = planes + j;
    for (int b = 0; b < out.count; ++b, pixel += out.across) {
      Out* samples = reinterpret_cast<Out*>(pixel);
      if (j >= reaches[b].begin && j < reaches[b].end) {
        for (unsigned c = 0; c < kChannels; ++c, plane += length) samples[c] = Store<Out>::Of(*plane);
      } else {
        for (unsigned c = 0; c < kChannels; ++c, plane += length) samples[c] = background[c];
      }
    }
  }
}

// The background of a pass: its source's samples and its output's.
template <class In, class Out>
struct PassBackground {
  In in[4];
  Out out[4];
};

// One pass over a group of lines: output sample j of every channel of line
// b is the kernel's sum, in the order of its weights, over the source
// samples that shifts[b] reaches, or the band-limited line at its place;
// the background outside the source. The lines are read and written
// across the group, pixel after pixel, so that columns are taken a cache
// line at a time.
template <class In, class Out, unsigned kChannels, class Sum>
void ResampleChannels(const Lines& in, const Lines& out, const LineShift* shifts, int taps,
                      const PassBackground<In, Out>& background, LineBuffers<Sum>& buffers) {
  const unsigned channels = kChannels;
  const std::size_t planes = std::size_t(in.count) * channels;
  const std::size_t sourceLength = std::size_t(in.length + 2 * taps), outLength = std::size_t(out.length);
  buffers.Reserve(planes * sourceLength, planes * outLength, std::size_t(taps));
  for (std::size_t plane = 0; plane < planes; ++plane) {
    Sum* source = buffers.source.get() + plane * sourceLength;
    const Sum outside = AsSum<Sum>(background.in[plane % channels]);
    std::fill(source, source + taps, outside);
    std::fill(source + taps + in.length, source + sourceLength, outside);
  }
  Gather<In, kChannels>(in, buffers.source.get() + taps, sourceLength);
  for (std::size_t plane = 0; plane < planes; ++plane) {
    const LineShift& shift = shifts[plane / channels];
    const Reach reach = ReachOf(shift, taps, in.length, out.length);
    const Sum* line = buffers.source.get() + plane * sourceLength;
    Sum* sums = buffers.sums.get() + plane * outLength;
    if (buffers.shifter) {
      // Output j is the line at first + radius - 1 + j + fraction: in the
      // buffer at taps + first + radius - 1 + j + fraction.
      buffers.shifter->Shift(line, (long long)sourceLength, AsSum<Sum>(background.in[plane % channels]), shift.fraction,
                             taps + shift.first + taps / 2 - 1, sums, reach.begin, reach.end);
    } else {
      // Output j reads source samples first + j + i, i < taps: in the
      // buffer at taps + first + j + i.
      Convolve(line + taps + shift.first, 1, buffers.WeightsOf(shift, taps), taps, sums, reach.begin, reach.end);
    }
  }
  Reach reaches[kMaxColumnGroup];
  for (int b = 0; b < in.count; ++b) reaches[b] = ReachOf(shifts[b], taps, in.length, out.length);
  Scatter<Out, kChannels>(buffers.sums.get(), outLength, reaches, background.out, out);
}

// One row of a kernel: the same sums as ResampleChannels makes of a group
// of one line, with the row's channels kept interleaved, which lets every
// step run over the row from one end to the other.
template <class In, class Out, unsigned kChannels, class Sum>
void ResampleRow(const Lines& in, const Lines& out, const LineShift& shift, int taps,
                 const PassBackground<In, Out>& background, LineBuffers<Sum>& buffers) {
  const std::size_t sourceLength = std::size_t(in.length + 2 * taps) * kChannels;
  buffers.Reserve(sourceLength, std::size_t(out.length) * kChannels, std::size_t(taps));
  Sum* source = buffers.source.get();
  for (int k = 0; k < taps; ++k) {
    for (unsigned c = 0; c < kChannels; ++c) {
      source[k * kChannels + c] = AsSum<Sum>(background.in[c]);
      source[(taps + in.length + k) * kChannels + c] = AsSum<Sum>(background.in[c]);
    }
  }
  const In* samples = reinterpret_cast<const In*>(in.first);
  for (long long m = 0; m < in.length * long(kChannels); ++m) source[taps * kChannels + m] = AsSum<Sum>(samples[m]);
  const Reach reach = ReachOf(shift, taps, in.length, out.length);
  // Output sample j reads source samples first + j + i: in the buffer at
  // taps + first + j + i.
  const Sum* from = source + (taps + shift.first) * long(kChannels);
  Sum* sums = buffers.sums.get();
  const long long begin = reach.begin * kChannels, end = reach.end * kChannels;
  // The kernel over the row with its channels interleaved.
  Convolve(from, std::ptrdiff_t(kChannels), buffers.WeightsOf(shift, taps), taps, sums, begin, end);
  Out* target = reinterpret_cast<Out*>(out.first);
  for (long long j = 0; j < reach.begin; ++j)
    std::copy(background.out, background.out + kChannels, target + j * kChannels);
  for (long long m = begin; m < end; ++m) target[m] = Store<Out>::Of(sums[m]);
  for (long long j = reach.end; j < out.length; ++j) {
    std::copy(background.out, background.out + kChannels, target + j * kChannels);
  }
}

template <class In, class Out, class Sum>
void ResampleLines(const Lines& in, const Lines& out, const LineShift* shifts, int taps, unsigned channels,
                   const PassBackground<In, Out>& background, LineBuffers<Sum>& buffers) {
  if (in.count == 1 && in.step == std::ptrdiff_t(channels * sizeof(In)) && !buffers.shifter) {
    switch (channels) {
      case 1: return ResampleRow<In, Out, 1>(in, out, shifts[0], taps, background, buffers);
      case 3: return ResampleRow<In, Out, 3>(in, out, shifts[0], taps, background, buffers);
      default: return ResampleRow<In, Out, 4>(in, out, shifts[0], taps, background, buffers);
    }
  }
  switch (channels) {
    case 1: return ResampleChannels<In, Out, 1>(in, out, shifts, taps, background, buffers);
    case 3: return ResampleChannels<In, Out, 3>(in, out, shifts, taps, background, buffers);
    default: return ResampleChannels<In, Out, 4>(in, out, shifts, taps, background, buffers);
  }
}

bool FitsCanvas(long long width, long long height) {
  return width >= 1 && height >= 1 && width <= kMaxCanvasSide && height <= kMaxCanvasSide;
}

OwnedImage Canvas(long long width, long long height, FREE_IMAGE_TYPE type, unsigned bpp) {
  if (!FitsCanvas(width, height)) return nullptr;
  return OwnedImage(FreeImage_AllocateT(type, int(width), int(height), int(bpp), 0, 0, 0));
}

// The pixels of an image or of an intermediate: `width` x `height` pixels
// of `pixelBytes` bytes, rows `pitch` bytes apart from row 0 at `bits`.
struct Pixels {
  BYTE* bits;
  std::size_t pitch;
  long long width, height;
  unsigned pixelBytes;
};

Pixels PixelsOf(FIBITMAP* image) {
  return {FreeImage_GetBits(image), FreeImage_GetPitch(image), FreeImage_GetWidth(image), FreeImage_GetHeight(image),
          FreeImage_GetBPP(image) / 8};
}

// Asks the system for huge pages where it can give them in `bytes` from
// `memory`: an intermediate is written once, in parallel, and read once,
// and its first touch costs less on huge pages (a turn of 6000 x 4000
// pixels at every core: about a sixth less time).
void AdviseHugePages(void* memory, std::size_t bytes) {
  const std::uintptr_t page = 4096, begin = (reinterpret_cast<std::uintptr_t>(memory) + page - 1) / page * page;
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(memory) + bytes) / page * page;
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// An intermediate image of unrounded sums, `channels` a pixel. Its memory
// is left as the system gives it, so that the threads of the pass that
// writes it first touch its pages, each its own part.
template <class Mid>
struct Intermediate {
  std::unique_ptr<Mid[]> samples;
  Pixels pixels{};

  bool Make(long long width, long long height, unsigned channels) {
    if (!FitsCanvas(width, height)) return false;
    const std::size_t rowSamples = std::size_t(width) * channels, count = rowSamples * std::size_t(height);
    samples.reset(new (std::nothrow) Mid[count]);
    if (!samples) return false;
    AdviseHugePages(samples.get(), count * sizeof(Mid));
    pixels = {reinterpret_cast<BYTE*>(samples.get()), rowSamples * sizeof(Mid), width, height,
              unsigned(channels * sizeof(Mid))};
    return true;
  }
};

Lines RowsOf(const Pixels& image, long long row) {
  return {image.bits + std::size_t(row) * image.pitch, std::ptrdiff_t(image.pixelBytes), 0, image.width, 1};
}

Lines ColumnsOf(const Pixels& image, long long column, int count) {
  return {image.bits + column * image.pixelBytes, std::ptrdiff_t(image.pitch), std::ptrdiff_t(image.pixelBytes),
          image.height, count};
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

// The background of a pass from `In` samples to `Out` samples.
template <class Sample, class In, class Out>
PassBackground<In, Out> BackgroundOf(const FilteredTurn& turn) {
  Sample pixel[4];
  turn.background.PixelFor<SampleMath<Sample>>(turn.layout.channels, pixel);
  PassBackground<In, Out> background{};
  for (unsigned c = 0; c < turn.layout.channels; ++c) {
    background.in[c] = FromSample<In>(pixel[c]);
    background.out[c] = FromSample<Out>(pixel[c]);
  }
  return background;
}

// A pass's band-limited shifts, for lines of `length` samples: the plan,
// made before the pass, and each thread's shifter. Nothing for a kernel.
template <class Sum>
struct PassShifts {
  ShiftPlan<Sum> plan;
  bool used = false;

  bool Make(const FilteredTurn& turn, long long length) {
    used = turn.filter->bandLimited;
    return !used || plan.Make(length + 2 * turn.taps);
  }
  // Gives `buffers` a shifter of the plan; false when memory is short.
  bool Prepare(LineShifter<Sum>& shifter, LineBuffers<Sum>& buffers) const {
    if (!used) return true;
    buffers.shifter = &shifter;
    return shifter.Prepare(plan);
  }
};

// Pass 1 or 3: row r of `to` is the row r of `from` moved by start(r),
// `from` of samples `In`, `to` of samples `Out` and the sums `Sum`; with
// `premultiply` the source rows are premultiplied first, with
// `unpremultiply` the written rows divided back.
template <class Sample, class In, class Out, class Sum, class Start>
bool ShearRows(const FilteredTurn& turn, const Pixels& from, const Pixels& to, Start start, bool premultiply,
               bool unpremultiply) {
  const PassBackground<In, Out> background = BackgroundOf<Sample, In, Out>(turn);
  const long long rows = to.height;
  PassShifts<Sum> shifts;
  if (!shifts.Make(turn, from.width)) return false;
  return ForEachPiece((rows + kFilteredRowsPerPiece - 1) / kFilteredRowsPerPiece, turn.threads, [&](long long piece) {
    try {
      LineBuffers<Sum> buffers;
      LineShifter<Sum> shifter;
      if (!shifts.Prepare(shifter, buffers)) return false;
      std::vector<float> weights(std::size_t(turn.taps));
      std::vector<BYTE> premultiplied;
      for (long long r = piece * kFilteredRowsPerPiece; r < std::min(rows, (piece + 1) * kFilteredRowsPerPiece); ++r) {
        Lines in = RowsOf(from, r);
        if (premultiply) {
          premultiplied.resize(std::size_t(in.length) * from.pixelBytes);
          PremultiplyRow(turn.layout, in.first, premultiplied.data(), in.length);
          in.first = premultiplied.data();
        }
        const Lines out = RowsOf(to, r);
        const LineShift shift = ShiftOf(*turn.filter, start(r), weights.data());
        ResampleLines(in, out, &shift, turn.taps, turn.layout.channels, background, buffers);
        if (unpremultiply) UnpremultiplyRow(turn.layout, out.first, out.length);
      }
      return true;
    } catch (const std::bad_alloc&) { return false; }
  });
}

// Pass 2: column c of `to` is column c of `from` moved by start(c).
template <class Sample, class Mid, class Sum, class Start>
bool ShearColumnsFiltered(const FilteredTurn& turn, const Pixels& from, const Pixels& to, Start start) {
  const PassBackground<Mid, Mid> background = BackgroundOf<Sample, Mid, Mid>(turn);
  const int group = ColumnGroupFor(from.pixelBytes);
  const long long columns = to.width, groups = (columns + group - 1) / group;
  PassShifts<Sum> shifts;
  if (!shifts.Make(turn, from.height)) return false;
  return ForEachPiece((groups + kColumnGroupsPerPiece - 1) / kColumnGroupsPerPiece, turn.threads, [&](long long piece) {
    try {
      LineBuffers<Sum> buffers;
      LineShifter<Sum> shifter;
      if (!shifts.Prepare(shifter, buffers)) return false;
      LineShift lineShifts[kMaxColumnGroup];
      std::vector<float> weights(std::size_t(group) * std::size_t(turn.taps));
      for (long long g = piece * kColumnGroupsPerPiece; g < std::min(groups, (piece + 1) * kColumnGroupsPerPiece);
           ++g) {
        const long long column = g * group;
        const int count = int(std::min<long long>(group, columns - column));
        for (int b = 0; b < count; ++b) {
          float* store = weights.data() + std::size_t(b) * std::size_t(turn.taps);
          lineShifts[b] = ShiftOf(*turn.filter, start(column + b), store);
        }
        ResampleLines(ColumnsOf(from, column, count), ColumnsOf(to, column, count), lineShifts, turn.taps,
                      turn.layout.channels, background, buffers);
      }
      return true;
    } catch (const std::bad_alloc&) { return false; }
  });
}

// The bytes of the images a turn holds at once: the two intermediates
// while the second is made, the second and the result while that is.
unsigned long long ImagesBytes(const FilteredLines& lines, long long height, unsigned bpp, unsigned midBytes,
                               unsigned channels) {
  const unsigned long long pixel = midBytes * channels;
  const unsigned long long first = pixel * static_cast<unsigned long long>(lines.firstWidth * height);
  const unsigned long long second = pixel * static_cast<unsigned long long>(lines.firstWidth * lines.secondHeight);
  const unsigned long long result = PixelBlockBytes(lines.resultWidth, lines.secondHeight, bpp);
  return second + std::max(first, result);
}

template <class Sample>
FIBITMAP* ThreePasses(const FilteredTurn& turn, FIBITMAP* source, const ShearGeometry& geometry) {
  using Sum = SumOf<Sample>;
  using Mid = MidOf<Sample>;
  const FilteredLines lines = FilteredLinesOf(geometry);
  const unsigned channels = turn.layout.channels;

  Intermediate<Mid> first;
  if (!first.Make(lines.firstWidth, geometry.height, channels)) return nullptr;
  auto firstStart = [&](long long r) { return lines.FirstStart(r); };
  if (!ShearRows<Sample, Sample, Mid, Sum>(turn, PixelsOf(source), first.pixels, firstStart, turn.premultiplied,
                                           false)) {
    return nullptr;
  }

  Intermediate<Mid> second;
  if (!second.Make(lines.firstWidth, lines.secondHeight, channels)) return nullptr;
  auto secondStart = [&](long long c) { return lines.SecondStart(c); };
  if (!ShearColumnsFiltered<Sample, Mid, Sum>(turn, first.pixels, second.pixels, secondStart)) return nullptr;
  first.samples.reset();

  OwnedImage result = Canvas(lines.resultWidth, lines.secondHeight, turn.layout.type, turn.bpp);
  if (!result) return nullptr;
  auto lastStart = [&](long long r) { return lines.LastStart(r); };
  if (!ShearRows<Sample, Mid, Sample, Sum>(turn, second.pixels, PixelsOf(result.get()), lastStart, false,
                                           turn.premultiplied)) {
    return nullptr;
  }
  return result.release();
}

}  // namespace

bool UsesKernel(FIBITMAP* image, ZEM_Filter filter) {
  const FilterRow* row = FilterRowOf(filter);
  if (!row || (!row->kernel && !row->bandLimited)) return false;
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
  // Intermediates of 16-bit 64ths for 8-bit samples, and of the sums
  // otherwise: double for 32-bit integers and doubles, float for the rest
  // (MidOf).
  const bool wide = layout.type == FIT_UINT32 || layout.type == FIT_INT32 || layout.type == FIT_DOUBLE;
  const unsigned midBytes = layout.type == FIT_BITMAP ? 2 : wide ? 8 : 4;
  unsigned long long bytes = ImagesBytes(lines, height, bpp, midBytes, layout.channels);
  if (turns != 0) bytes += PixelBlockBytes(width, height, bpp);
  // Each thread's lines: a group of source and output lines as sums of
  // double precision at most, a premultiplied row, the group's weights,
  // and for a band-limited filter the transforms' buffers (each under
  // twice the longest line as doubles).
  const unsigned long long taps = 2 * static_cast<unsigned long long>(filter.radius);
  const long long longest = std::max({lines.firstWidth, lines.secondHeight, lines.resultWidth}) + 2 * filter.radius + 1;
  const unsigned long long group = static_cast<unsigned long long>(ColumnGroupFor(layout.PixelBytes()));
  unsigned long long perThread =
      2 * group * static_cast<unsigned long long>(longest) * layout.channels * sizeof(double) +
      static_cast<unsigned long long>(longest) * layout.PixelBytes() + group * taps * sizeof(float) +
      taps * sizeof(double);
  // A band-limited filter's transforms: each thread's three buffers, and a
  // pass's plan (its window, and what FFTW keeps), each under twice the
  // longest line of doubles, complex ones for FFTW's.
  const unsigned long long transformed = 2 * (static_cast<unsigned long long>(longest) + 2 * taps + 2);
  if (filter.bandLimited) perThread += 3 * transformed * sizeof(double);
  const unsigned long long plan = filter.bandLimited ? transformed * (sizeof(double) + 4 * sizeof(double)) : 0;
  return bytes + plan + static_cast<unsigned long long>(std::max(threads, 1)) * perThread;
}

}  // namespace zem
