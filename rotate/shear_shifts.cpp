// The shift tables of the three classic shears. Each follows one fixed
// order of double operations, carried from one column or row to the next by
// repeated addition, so the same input always gives the same shifts.
#include "shear_shifts.h"

#include <cstddef>
#include <new>

namespace zem {

std::unique_ptr<Shift[]> FirstShifts(const ShearGeometry& geometry, bool wholePixels) {
  std::unique_ptr<Shift[]> shifts(new (std::nothrow) Shift[std::size_t(geometry.height)]);
  if (!shifts) return nullptr;
  for (long long row = 0; row < geometry.height; ++row) {
    const double y = static_cast<double>(row);
    const double tangent = geometry.tangent;
    shifts[row] = SplitShift(tangent < 0 ? (y - geometry.height + 0.5) * tangent : (y + 0.5) * tangent, wholePixels);
  }
  return shifts;
}

std::unique_ptr<Shift[]> ColumnShifts(const ShearGeometry& geometry, bool wholePixels) {
  const long long firstWidth = geometry.FirstWidth();
  std::unique_ptr<Shift[]> shifts(new (std::nothrow) Shift[std::size_t(firstWidth)]);
  if (!shifts) return nullptr;
  const double sine = geometry.sine;
  double shift = sine > 0 ? (geometry.width - 1) * sine : -((geometry.width - firstWidth) * sine);
  for (long long column = 0; column < firstWidth; ++column) {
    shifts[column] = SplitShift(shift, wholePixels);
    shift = shift - sine;
  }
  return shifts;
}

std::unique_ptr<Shift[]> LastShifts(const ShearGeometry& geometry, long long height, bool wholePixels) {
  std::unique_ptr<Shift[]> shifts(new (std::nothrow) Shift[std::size_t(height)]);
  if (!shifts) return nullptr;
  const double tangent = geometry.tangent, sine = geometry.sine;
  double shift =
      sine < 0 ? ((1 - height) - (geometry.width - 1) * sine) * tangent : -(((geometry.width - 1) * tangent) * sine);
  for (long long row = 0; row < height; ++row) {
    shifts[row] = SplitShift(shift, wholePixels);
    shift = shift + tangent;
  }
  return shifts;
}

}  // namespace zem
