#include "band_limited.h"

#include <fftw3.h>

#include <cmath>
#include <mutex>
#include <new>

namespace zem {
namespace {

const double kPi = 3.14159265358979323846;

// FFTW's planner, shared by the process.
std::mutex& PlannerLock() {
  static std::mutex lock;
  return lock;
}

// The smallest length from `length` on whose prime factors are 2, 3, 5 and 7.
long long FastLength(long long length) {
  for (long long size = length;; ++size) {
    long long rest = size;
    for (long long prime : {2, 3, 5, 7}) {
      while (rest % prime == 0) rest /= prime;
    }
    if (rest == 1) return size;
  }
}

// FFTW's calls in float and in double.
template <class Sum>
struct Fftw;

template <>
struct Fftw<float> {
  static void* Malloc(std::size_t count) { return fftwf_malloc(count * sizeof(float)); }
  static void Free(void* p) { fftwf_free(p); }
  static void* Forward(int n, float* in, float* out) {
    return fftwf_plan_dft_r2c_1d(n, in, reinterpret_cast<fftwf_complex*>(out), FFTW_ESTIMATE);
  }
  static void* Inverse(int n, float* in, float* out) {
    return fftwf_plan_dft_c2r_1d(n, reinterpret_cast<fftwf_complex*>(in), out, FFTW_ESTIMATE);
  }
  static void Destroy(void* plan) { fftwf_destroy_plan(static_cast<fftwf_plan>(plan)); }
  static void RunForward(void* plan, float* in, float* out) {
    fftwf_execute_dft_r2c(static_cast<fftwf_plan>(plan), in, reinterpret_cast<fftwf_complex*>(out));
  }
  static void RunInverse(void* plan, float* in, float* out) {
    fftwf_execute_dft_c2r(static_cast<fftwf_plan>(plan), reinterpret_cast<fftwf_complex*>(in), out);
  }
};

template <>
struct Fftw<double> {
  static void* Malloc(std::size_t count) { return fftw_malloc(count * sizeof(double)); }
  static void Free(void* p) { fftw_free(p); }
  static void* Forward(int n, double* in, double* out) {
    return fftw_plan_dft_r2c_1d(n, in, reinterpret_cast<fftw_complex*>(out), FFTW_ESTIMATE);
  }
  static void* Inverse(int n, double* in, double* out) {
    return fftw_plan_dft_c2r_1d(n, reinterpret_cast<fftw_complex*>(in), out, FFTW_ESTIMATE);
  }
  static void Destroy(void* plan) { fftw_destroy_plan(static_cast<fftw_plan>(plan)); }
  static void RunForward(void* plan, double* in, double* out) {
    fftw_execute_dft_r2c(static_cast<fftw_plan>(plan), in, reinterpret_cast<fftw_complex*>(out));
  }
  static void RunInverse(void* plan, double* in, double* out) {
    fftw_execute_dft_c2r(static_cast<fftw_plan>(plan), reinterpret_cast<fftw_complex*>(in), out);
  }
};

// The window at `cycles` a pixel (0 to 0.5).
double Window(double cycles) {
  if (cycles <= kPassBand) return 1;
  if (cycles >= 0.5) return 0;
  return 0.5 + 0.5 * std::cos(kPi * (cycles - kPassBand) / (0.5 - kPassBand));
}

}  // namespace

template <class Sum>
ShiftPlan<Sum>::~ShiftPlan() {
  std::lock_guard<std::mutex> held(PlannerLock());
  if (forward_) Fftw<Sum>::Destroy(forward_);
  if (inverse_) Fftw<Sum>::Destroy(inverse_);
}

template <class Sum>
bool ShiftPlan<Sum>::Make(long long length) {
  try {
    size_ = FastLength(length);
    window_.resize(std::size_t(size_ / 2 + 1));
  } catch (const std::bad_alloc&) { return false; }
  for (long long k = 0; k <= size_ / 2; ++k) window_[std::size_t(k)] = Window(double(k) / double(size_));
  // Plans are made on arrays aligned as every array fftw_malloc gives, so
  // that they run on any other such arrays.
  Sum* samples = static_cast<Sum*>(Fftw<Sum>::Malloc(std::size_t(size_)));
  Sum* spectrum = static_cast<Sum*>(Fftw<Sum>::Malloc(std::size_t(size_ + 2)));
  bool made = false;
  if (samples && spectrum) {
    std::lock_guard<std::mutex> held(PlannerLock());
    forward_ = Fftw<Sum>::Forward(int(size_), samples, spectrum);
    inverse_ = Fftw<Sum>::Inverse(int(size_), spectrum, samples);
    made = forward_ && inverse_;
  }
  Fftw<Sum>::Free(samples);
  Fftw<Sum>::Free(spectrum);
  return made;
}

template <class Sum>
LineShifter<Sum>::~LineShifter() {
  Fftw<Sum>::Free(samples_);
  Fftw<Sum>::Free(spectrum_);
}

template <class Sum>
bool LineShifter<Sum>::Prepare(const ShiftPlan<Sum>& plan) {
  plan_ = &plan;
  const std::size_t size = std::size_t(plan.size_);
  Fftw<Sum>::Free(samples_);
  Fftw<Sum>::Free(spectrum_);
  samples_ = static_cast<Sum*>(Fftw<Sum>::Malloc(size));
  spectrum_ = static_cast<Sum*>(Fftw<Sum>::Malloc(size + 2));
  try {
    phase_.reset(new Sum[size + 2]);
  } catch (const std::bad_alloc&) { return false; }
  phaseFraction_ = -1;
  return samples_ && spectrum_;
}

// For each frequency k, w exp(2 pi i k fraction / size) + (1 - w), w the
// window there, times the 1 / size the inverse transform leaves out: the
// shift itself in the pass band, blended towards no shift at all above it,
// so that a line shifted by nothing stays as it is. The phase is stepped
// from frequency to frequency in double and taken afresh every 64 steps.
template <class Sum>
void LineShifter<Sum>::PhaseFor(double fraction) {
  if (fraction == phaseFraction_) return;
  phaseFraction_ = fraction;
  const long long size = plan_->size_;
  const double turn = 2 * kPi * fraction / double(size), scale = 1.0 / double(size);
  const double stepReal = std::cos(turn), stepImaginary = std::sin(turn);
  double real = 1, imaginary = 0;
  for (long long k = 0; k <= size / 2; ++k) {
    if (k % 64 == 0) {
      real = std::cos(turn * double(k));
      imaginary = std::sin(turn * double(k));
    }
    const double window = plan_->window_[std::size_t(k)];
    phase_[std::size_t(2 * k)] = static_cast<Sum>((window * real + (1 - window)) * scale);
    phase_[std::size_t(2 * k + 1)] = static_cast<Sum>(window * imaginary * scale);
    const double nextReal = real * stepReal - imaginary * stepImaginary;
    imaginary = real * stepImaginary + imaginary * stepReal;
    real = nextReal;
  }
}

template <class Sum>
void LineShifter<Sum>::Shift(const Sum* line, long long length, Sum outside, double fraction, long long from, Sum* out,
                             long long begin, long long end) {
  const long long size = plan_->size_;
  for (long long q = 0; q < length; ++q) samples_[q] = line[q] - outside;
  for (long long q = length; q < size; ++q) samples_[q] = 0;
  Fftw<Sum>::RunForward(plan_->forward_, samples_, spectrum_);
  // Past half a pixel, the shift is taken from the next whole pixel back.
  if (fraction > 0.5) {
    fraction -= 1;
    ++from;
  }
  PhaseFor(fraction);
  Sum* __restrict spectrum = spectrum_;
  const Sum* __restrict phase = phase_.get();
  for (long long k = 0; k <= size / 2; ++k) {
    const Sum re = spectrum[2 * k], im = spectrum[2 * k + 1];
    const Sum pr = phase[2 * k], pi = phase[2 * k + 1];
    spectrum[2 * k] = re * pr - im * pi;
    spectrum[2 * k + 1] = re * pi + im * pr;
  }
  Fftw<Sum>::RunInverse(plan_->inverse_, spectrum_, samples_);
  for (long long j = begin; j < end; ++j) out[j] = samples_[from + j] + outside;
}

template class ShiftPlan<float>;
template class ShiftPlan<double>;
template class LineShifter<float>;
template class LineShifter<double>;

}  // namespace zem
