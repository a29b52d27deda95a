// Engine benchmarks: ZEM_RotateClassic on pictures in memory, beside a floor
// for each shear case: allocating the images that rotation allocates (the
// result, and for a 1-bit picture its grey levels, for a wide picture near
// 45 degrees a strip beside the result) and writing every byte of each once.
// The engine cannot do less than that, so "vs_floor" (engine time / floor
// time of the same case) says how close it comes. "peak_MB" is the most
// image memory alive at once during the rotation (the source included),
// "source_and_result_MB" the source and the result alone.
//
// This binary wraps the library's image constructors (ld --wrap) to record
// sizes and peak memory.
#include "support/wrapped_images.h"
#include "zem_rotate.h"

#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Image memory in use and the images made, recorded by the wrappers below.
struct Made {
  int width, height, bpp;
  FREE_IMAGE_TYPE type;
};

struct MemoryCount {
  double live = 0, peak = 0;
  std::vector<Made> made;
  FIBITMAP* Add(FIBITMAP* image) {
    if (!image) return image;
    live += Bytes(image);
    peak = std::max(peak, live);
    made.push_back({int(FreeImage_GetWidth(image)), int(FreeImage_GetHeight(image)), int(FreeImage_GetBPP(image)),
                    FreeImage_GetImageType(image)});
    return image;
  }
  static double Bytes(FIBITMAP* image) { return double(FreeImage_GetPitch(image)) * FreeImage_GetHeight(image); }
};

MemoryCount memory;

}  // namespace

extern "C" {
FIBITMAP* __wrap_FreeImage_Allocate(int w, int h, int bpp, unsigned r, unsigned g, unsigned b) {
  return memory.Add(__real_FreeImage_Allocate(w, h, bpp, r, g, b));
}
FIBITMAP* __wrap_FreeImage_AllocateT(FREE_IMAGE_TYPE type, int w, int h, int bpp, unsigned r, unsigned g, unsigned b) {
  return memory.Add(__real_FreeImage_AllocateT(type, w, h, bpp, r, g, b));
}
FIBITMAP* __wrap_FreeImage_Clone(FIBITMAP* image) { return memory.Add(__real_FreeImage_Clone(image)); }
void __wrap_FreeImage_Unload(FIBITMAP* image) {
  if (image) memory.live -= MemoryCount::Bytes(image);
  __real_FreeImage_Unload(image);
}
}

namespace {

// Smooth areas and noise in samples of type T, from 0 to about `top`.
template <class T>
void FillSamples(FIBITMAP* image, double top) {
  unsigned grain = 1;
  const unsigned count = FreeImage_GetLine(image) / sizeof(T);
  for (unsigned y = 0; y < FreeImage_GetHeight(image); ++y) {
    T* row = reinterpret_cast<T*>(FreeImage_GetScanLine(image, int(y)));
    for (unsigned i = 0; i < count; ++i) {
      grain = grain * 1103515245u + 12345u;
      row[i] = T(top * double(((i / 7 + y / 5) * 3 + ((grain >> 16) & 15)) % 256) / 256.0);
    }
  }
}

// A picture of a sample type other than bytes, opaque where it has alpha.
FIBITMAP* SamplePicture(int width, int height, FREE_IMAGE_TYPE type) {
  static const struct {
    FREE_IMAGE_TYPE type;
    int bpp;
  } kBpp[] = {{FIT_UINT16, 16}, {FIT_INT16, 16}, {FIT_UINT32, 32}, {FIT_INT32, 32}, {FIT_FLOAT, 32},
              {FIT_DOUBLE, 64}, {FIT_RGB16, 48}, {FIT_RGBA16, 64}, {FIT_RGBF, 96},  {FIT_RGBAF, 128}};
  int bpp = 0;
  for (const auto& kind : kBpp) bpp = kind.type == type ? kind.bpp : bpp;
  FIBITMAP* image = __real_FreeImage_AllocateT(type, width, height, bpp, 0, 0, 0);
  switch (type) {
    case FIT_UINT16:
    case FIT_RGB16:
    case FIT_RGBA16: FillSamples<std::uint16_t>(image, 65535.0); break;
    case FIT_INT16: FillSamples<std::int16_t>(image, 32767.0); break;
    case FIT_UINT32: FillSamples<std::uint32_t>(image, 4294967295.0); break;
    case FIT_INT32: FillSamples<std::int32_t>(image, 2147483647.0); break;
    case FIT_DOUBLE: FillSamples<double>(image, 1.0); break;
    default: FillSamples<float>(image, 1.0); break;
  }
  for (int y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(image, y);
    for (int x = 0; x < width; ++x) {
      if (type == FIT_RGBA16) reinterpret_cast<std::uint16_t*>(row)[4 * x + 3] = 65535;
      if (type == FIT_RGBAF) reinterpret_cast<float*>(row)[4 * x + 3] = 1.0f;
    }
  }
  return image;
}

// A picture with smooth areas and noise, of the given depth. 32-bit
// pictures are opaque, or with `transparent` have alpha that runs from 0
// to 255 across the picture.
FIBITMAP* Picture(int width, int height, int bpp, bool transparent = false) {
  FIBITMAP* image = __real_FreeImage_Allocate(width, height, bpp, 0, 0, 0);
  if (RGBQUAD* palette = FreeImage_GetPalette(image)) {
    const int entries = bpp == 1 ? 2 : 256;
    for (int i = 0; i < entries; ++i) {
      const BYTE level = BYTE(i * 255 / (entries - 1));
      palette[i] = {level, level, level, 0};
    }
  }
  unsigned grain = 1;  // a cheap generator: pictures of 100 megapixels are made often
  const unsigned line = FreeImage_GetLine(image);
  for (int y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(image, y);
    for (unsigned i = 0; i < line; ++i) {
      grain = grain * 1103515245u + 12345u;
      row[i] = BYTE((i / 7 + y / 5) * 3 + ((grain >> 16) & 15));
    }
    for (int x = 0; bpp == 32 && x < width; ++x) {
      row[4 * x + FI_RGBA_ALPHA] = transparent ? BYTE(std::min(255, std::max(0, (x * 400 / width) - 70))) : 255;
    }
  }
  return image;
}

// The least any rotation that makes these images can do: allocate each and
// write every byte of it once.
void Floor(const std::vector<Made>& made) {
  for (const Made& m : made) {
    FIBITMAP* image = __real_FreeImage_AllocateT(m.type, m.width, m.height, m.bpp, 0, 0, 0);
    std::memset(FreeImage_GetBits(image), 0x5A, std::size_t(FreeImage_GetPitch(image)) * m.height);
    benchmark::DoNotOptimize(FreeImage_GetBits(image));
    __real_FreeImage_Unload(image);
  }
}

double SecondsOf(void (*job)(const std::vector<Made>&), const std::vector<Made>& made, int runs) {
  const auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) job(made);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() / runs;
}

// Arguments: width, height, bits per pixel, angle in thousandths of a
// degree, for 32 bits 1 for a picture with transparency, and the sample
// type (FREE_IMAGE_TYPE; bitmaps when absent).
void BM_Rotate(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1)), bpp = int(state.range(2));
  const double angle = double(state.range(3)) / 1000.0;
  const auto type = FREE_IMAGE_TYPE(state.range(5));
  FIBITMAP* source =
      type == FIT_BITMAP ? Picture(width, height, bpp, state.range(4) == 1) : SamplePicture(width, height, type);
  const double sourceBytes = MemoryCount::Bytes(source);
  double seconds = 0, resultBytes = 0;
  for (auto _ : state) {
    memory = MemoryCount();
    memory.live = memory.peak = sourceBytes;
    const auto begin = std::chrono::steady_clock::now();
    FIBITMAP* result = ZEM_RotateClassic(source, angle);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    benchmark::DoNotOptimize(result);
    resultBytes = result ? MemoryCount::Bytes(result) : 0;
    __wrap_FreeImage_Unload(result);
  }
  const std::vector<Made> made = memory.made;
  state.counters["peak_MB"] = memory.peak / 1e6;
  state.counters["source_and_result_MB"] = (sourceBytes + resultBytes) / 1e6;
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(width) * height / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  const bool sheared = state.range(3) % 90000 != 0;
  if (sheared) {
    const double engine = seconds / double(state.iterations());
    const double floor = SecondsOf(Floor, made, std::max<int>(1, int(state.iterations())));
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["vs_floor"] = engine / floor;
  }
  __real_FreeImage_Unload(source);
}

void Cases(benchmark::internal::Benchmark* b) {
  for (int bpp : {1, 8, 24, 32}) {
    for (auto size : {std::pair<int, int>{1, 1}, {6000, 4000}, {12000, 8000}}) {
      for (int angle : {30000, 100000, 90000, 1}) b->Args({size.first, size.second, bpp, angle, 0, FIT_BITMAP});
    }
  }
  for (int angle : {30000, 100000}) b->Args({6000, 4000, 32, angle, 1, FIT_BITMAP});
  // Other sample types, at 6000 x 4000; the bits per pixel argument is
  // their depth, for the report.
  const std::pair<FREE_IMAGE_TYPE, int> types[] = {
      {FIT_UINT16, 16}, {FIT_INT16, 16}, {FIT_UINT32, 32}, {FIT_INT32, 32}, {FIT_FLOAT, 32},
      {FIT_DOUBLE, 64}, {FIT_RGB16, 48}, {FIT_RGBA16, 64}, {FIT_RGBF, 96},  {FIT_RGBAF, 128}};
  for (const auto& type : types) {
    for (int angle : {30000, 100000}) b->Args({6000, 4000, type.second, angle, 0, type.first});
  }
}

BENCHMARK(BM_Rotate)->Apply(Cases)->Unit(benchmark::kMillisecond)->UseRealTime();

// ZEM_RotateWith on 6000 x 4000 pictures. Arguments: bits per pixel, angle
// in thousandths of a degree, filter (ZEM_Filter), threads.
void BM_RotateWith(benchmark::State& state) {
  FIBITMAP* source = Picture(6000, 4000, int(state.range(0)));
  ZEM_RotateOptions options{};
  options.filter = ZEM_Filter(state.range(2));
  options.threads = int(state.range(3));
  for (auto _ : state) {
    FIBITMAP* result = ZEM_RotateWith(source, double(state.range(1)) / 1000.0, &options);
    benchmark::DoNotOptimize(result);
    __wrap_FreeImage_Unload(result);
  }
  state.counters["Mpixel/s"] = benchmark::Counter(6000.0 * 4000 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  __real_FreeImage_Unload(source);
}

// The classic shears on 1 to 15 threads.
void ThreadCases(benchmark::internal::Benchmark* b) {
  for (int bpp : {8, 24, 32}) {
    for (int angle : {30000, 100000}) {
      for (int threads : {1, 2, 4, 8, 15}) b->Args({bpp, angle, ZEM_FILTER_CLASSIC, threads});
    }
  }
}

// Every filter, on one thread and on 15.
void FilterCases(benchmark::internal::Benchmark* b) {
  for (int bpp : {8, 24, 32}) {
    for (int filter = 0; filter < ZEM_FilterCount(); ++filter) {
      for (int threads : {1, 15}) b->Args({bpp, 30000, filter, threads});
    }
  }
}

BENCHMARK(BM_RotateWith)->Name("BM_RotateOnThreads")->Apply(ThreadCases)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotateWith)->Name("BM_RotateWithFilter")->Apply(FilterCases)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every row of a 6000 x 4000 picture's turn made a run at a time on one
// thread, as the TIFF writer's threads make them, into one image per run
// size that is kept from run to run. Arguments: bits per pixel, angle in
// thousandths of a degree, rows a run.
void BM_MakeRows(benchmark::State& state) {
  FIBITMAP* source = Picture(6000, 4000, int(state.range(0)), state.range(0) == 32);
  ZEM_Rows* plan = ZEM_StartRows(source, double(state.range(1)) / 1000.0, nullptr);
  int width = 0, height = 0;
  ZEM_RowsSize(plan, &width, &height);
  const int rows = int(state.range(2));
  FIBITMAP* run = ZEM_RowsPicture(plan, rows);
  FIBITMAP* last = height % rows ? ZEM_RowsPicture(plan, height % rows) : nullptr;
  for (auto _ : state) {
    for (int top = 0; top < height; top += rows)
      benchmark::DoNotOptimize(ZEM_MakeRows(plan, top, top + rows <= height ? run : last));
  }
  state.counters["Mpixel/s"] = benchmark::Counter(6000.0 * 4000 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  __real_FreeImage_Unload(run);
  if (last) __real_FreeImage_Unload(last);
  ZEM_EndRows(plan);
  __real_FreeImage_Unload(source);
}

void RowCases(benchmark::internal::Benchmark* b) {
  for (int bpp : {8, 24, 32}) {
    for (int angle : {30000, 100000}) {
      for (int rows : {32, 64, 128, 256}) b->Args({bpp, angle, rows});
    }
  }
}

BENCHMARK(BM_MakeRows)->Apply(RowCases)->Unit(benchmark::kMillisecond)->UseRealTime();

// ZEM_CropWindowWith's largest window of an 8000 x 6000 picture. Arguments:
// angle in thousandths of a degree, filter (ZEM_Filter).
void BM_CropWindow(benchmark::State& state) {
  FIBITMAP* source = Picture(8000, 6000, 24);
  ZEM_RotateOptions options{};
  options.filter = ZEM_Filter(state.range(1));
  ZEM_Window window{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ZEM_CropWindowWith(source, double(state.range(0)) / 1000.0, &options, ZEM_CROP_LARGEST, &window));
  }
  __real_FreeImage_Unload(source);
}

void CropCases(benchmark::internal::Benchmark* b) {
  for (int filter : {ZEM_FILTER_CLASSIC, ZEM_FILTER_CUBIC, ZEM_FILTER_BEST}) {
    for (int angle : {300, 10000, 33000}) b->Args({angle, filter});
  }
}

BENCHMARK(BM_CropWindow)->Apply(CropCases)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
