/*
 * Runs single steps of the engine's shears on whole FreeImage pictures. Each function reads the
 * widths or pixel layout off the images, works out the pointers the engine's row or band code
 * wants, and leaves the sheared samples in a destination the caller has allocated. No state is
 * kept between calls.
 */
#include "engine/engine_shears.h"

#include "column_band.h"
#include "shear_row.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace engine_shears {
namespace {

// A band's source rows, straight from an image.
template <class Sample>
struct ImageRows {
  FIBITMAP* image;
  // Byte offset of the band's first column: column 5 of 24-bit pixels starts at byte 15, and Row
  // then points at that column's first sample.
  std::size_t firstByte;
  const Sample* Row(long long y) {
    return reinterpret_cast<const Sample*>(FreeImage_GetScanLine(image, int(y)) + firstByte);
  }
};

}  // namespace

void ShearRow(FIBITMAP* source, FIBITMAP* destination, int row, int offset, int weight,
              const zem::Background& background) {
  zem::SampleLayout layout{};
  zem::CapabilityOf(source, &layout);
  const int sourceWidth = int(FreeImage_GetWidth(source)), width = int(FreeImage_GetWidth(destination));
  const std::size_t pixel = layout.PixelBytes();
  // With a 10-pixel source and a 6-pixel destination, 6 pixels are copied and the shear gets a
  // pointer to the other 4; when the whole row fits it gets null.
  const int kept = std::min(sourceWidth, width);
  BYTE* out = FreeImage_GetScanLine(destination, row);
  const BYTE* in = FreeImage_GetScanLine(source, row);
  std::memcpy(out, in, std::size_t(kept) * pixel);
  std::vector<BYTE> scratch(std::size_t(sourceWidth) * pixel);
  zem::ShearRowInPlace(destination, row, sourceWidth, offset, weight, background, scratch.data(),
                       sourceWidth > kept ? in + std::size_t(kept) * pixel : nullptr);
}

void ShearRowToBits(FIBITMAP* source, FIBITMAP* destination, int row, int offset, int weight, BYTE background,
                    const zem::OneBitFill& oneBit) {
  zem::ShearRowToBits(FreeImage_GetScanLine(source, row), int(FreeImage_GetWidth(source)), destination, row, offset,
                      weight, background, oneBit);
}

bool ShearColumns(FIBITMAP* source, FIBITMAP* destination, int firstColumn, int count, const zem::Shift* shifts,
                  const zem::Background& background) {
  zem::SampleLayout layout{};
  zem::CapabilityOf(source, &layout);
  const std::size_t firstByte = std::size_t(firstColumn) * layout.PixelBytes();
  const zem::band::Band band{FreeImage_GetHeight(source),
                             FreeImage_GetBits(destination) + firstByte,
                             FreeImage_GetPitch(destination),
                             0,
                             FreeImage_GetHeight(destination),
                             count,
                             shifts};
  // The lambda returns nothing, so success leaves through this flag, which stays false when Start
  // fails.
  bool done = false;
  zem::WithSampleMath(layout, [&](auto math) {
    using Math = decltype(math);
    using Rows = ImageRows<typename Math::Type>;
    Rows rows{source, firstByte};
    zem::band::BandShear<Math, Rows> shear;
    if (!shear.Start(band, layout.channels, background, &rows)) return;
    // endRow is one past the last row, hence the - 1.
    shear.Through(band.endRow - 1);
    done = true;
  });
  return done;
}

}  // namespace engine_shears
