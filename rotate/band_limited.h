// Lines moved by fractions of a pixel through their Fourier transforms
// (FFTW): the sinc filter's shift, exact for what the line holds below the
// pass band's edge.
//
//   ShiftPlan    the transforms for lines of one length, made once a pass
//   LineShifter  one thread's working memory, shifting line after line
#ifndef ZEM_ROTATE_BAND_LIMITED_H
#define ZEM_ROTATE_BAND_LIMITED_H

#include <memory>
#include <vector>

namespace zem {

// Notes:
//  1. The spectrum of a line is multiplied by the phase of its shift
//     (taken from the nearest whole pixel, under half a pixel each way)
//     weighted by a window w that is 1 up to kPassBand cycles a pixel and
//     falls as a raised cosine to 0 at half the sampling rate (0.5), plus
//     1 - w of no shift. Within the pass band the shift is exact; above it
//     the line is moved less and less, so that a shift by nothing leaves
//     it as it is, and a sharp edge (the picture meeting the background)
//     does not ring far into the picture: its ringing falls with the cube
//     of the distance.
//  2. Lines are taken as their differences from the background, padded
//     with zeros to a length of small prime factors (2, 3, 5 and 7) that
//     FFTW transforms fast.
//  3. FFTW's planner is shared by the whole process and is not safe on two
//     threads at once: plans are made and destroyed under one lock, and
//     with FFTW_ESTIMATE, so that the same length always gets the same plan
//     and the same bytes. Running a plan is safe on any number of threads.
const double kPassBand = 0.44;

// The forward and inverse transforms for lines of up to `length` samples,
// in float or double (`Sum`).
template <class Sum>
class ShiftPlan {
 public:
  ShiftPlan() = default;
  ShiftPlan(const ShiftPlan&) = delete;
  ShiftPlan& operator=(const ShiftPlan&) = delete;
  ~ShiftPlan();

  // False when memory is short.
  bool Make(long long length);
  long long Size() const { return size_; }

 private:
  template <class>
  friend class LineShifter;
  void* forward_ = nullptr;
  void* inverse_ = nullptr;
  long long size_ = 0;
  std::vector<double> window_;  // the window's value at each frequency, 0 to size / 2
};

// One thread's buffers for the lines of a plan.
template <class Sum>
class LineShifter {
 public:
  LineShifter() = default;
  LineShifter(const LineShifter&) = delete;
  LineShifter& operator=(const LineShifter&) = delete;
  ~LineShifter();

  // False when memory is short.
  bool Prepare(const ShiftPlan<Sum>& plan);

  // out[j] = the band-limited line through line[0 .. length - 1] (the
  // background `outside` beyond) at position from + j + fraction, for j
  // from begin to end; fraction in [0, 1), from + begin .. from + end - 1
  // within the line.
  void Shift(const Sum* line, long long length, Sum outside, double fraction, long long from, Sum* out, long long begin,
             long long end);

 private:
  void PhaseFor(double fraction);

  const ShiftPlan<Sum>* plan_ = nullptr;
  Sum* samples_ = nullptr;
  Sum* spectrum_ = nullptr;       // interleaved real and imaginary parts
  std::unique_ptr<Sum[]> phase_;  // the window times the shift's phase, per frequency
  double phaseFraction_ = -1;
};

}  // namespace zem

#endif
