#include "tiff/strip_coder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The tags that the coder reads: the samples, the compression and the
// predictor. The strip is coded as a picture of its own rows.
void DescribeStrip(TIFF* tiff, const TiffLayout& layout, std::uint32_t rows) {
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, rows);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bitsPerSample);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samplesPerPixel);
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, layout.sampleFormat);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // The coders look at the bits alone; the palette itself is the writer's.
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
               layout.photometric == PHOTOMETRIC_PALETTE ? PHOTOMETRIC_MINISBLACK : layout.photometric);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
  if (layout.predictor != PREDICTOR_NONE) TIFFSetField(tiff, TIFFTAG_PREDICTOR, layout.predictor);
}

// TIFF's horizontal predictor on one row: every sample less the same
// sample of the pixel on its left, in the sample's own width. From the
// row's end, 64 bytes at a time (each block and the samples `step` before
// it read before the block is written, so that the compiler may take it
// whole), then a sample at a time.
template <class Sample>
void Difference(std::uint8_t* row, std::uint64_t bytes, unsigned step) {
  const std::uint64_t kBlock = 64 / sizeof(Sample);
  std::uint64_t end = bytes / sizeof(Sample);
  for (; end >= step + kBlock; end -= kBlock) {
    Sample left[kBlock], here[kBlock];
    std::memcpy(left, row + (end - kBlock - step) * sizeof(Sample), sizeof left);
    std::memcpy(here, row + (end - kBlock) * sizeof(Sample), sizeof here);
    for (std::uint64_t k = 0; k < kBlock; ++k) here[k] = Sample(here[k] - left[k]);
    std::memcpy(row + (end - kBlock) * sizeof(Sample), here, sizeof here);
  }
  Sample* samples = reinterpret_cast<Sample*>(row);
  for (std::uint64_t i = end; i-- > step;) samples[i] = Sample(samples[i] - samples[i - step]);
}

void Predict(const TiffLayout& layout, std::uint8_t* rows, std::uint32_t count) {
  for (std::uint32_t row = 0; row < count; ++row) {
    std::uint8_t* at = rows + layout.rowBytes * row;
    switch (layout.bitsPerSample) {  // integer samples of 8, 16 or 32 bits
      case 16: Difference<std::uint16_t>(at, layout.rowBytes, layout.samplesPerPixel); break;
      case 32: Difference<std::uint32_t>(at, layout.rowBytes, layout.samplesPerPixel); break;
      default: Difference<std::uint8_t>(at, layout.rowBytes, layout.samplesPerPixel); break;
    }
  }
}

// LZW, the common case, is coded here (lzw_coder.h); every other
// compression by libtiff.
bool CodeWithLibtiff(const TiffLayout& layout, std::uint8_t* rows, std::uint32_t count, CodedStrip& coded,
                     std::string& reason) {
  TiffErrors errors;
  TIFF* tiff = OpenTiff(coded.file, "w", errors);
  bool done = false;
  const std::uint64_t bytes = layout.rowBytes * count;
  if (tiff) {
    DescribeStrip(tiff, layout, count);
    done = TIFFWriteEncodedStrip(tiff, 0, rows, tmsize_t(bytes)) >= 0;
    coded.offset = TIFFGetStrileOffset(tiff, 0);
    coded.size = TIFFGetStrileByteCount(tiff, 0);
    TIFFCleanup(tiff);  // the strip is all that is wanted, not a directory
  }
  done = done && errors.text.empty() && coded.offset + coded.size <= coded.file.bytes.size();
  if (!done) reason = "the picture could not be coded" + (errors.text.empty() ? "" : " (" + errors.text + ")");
  return done;
}

}  // namespace

bool CodeStrip(FIBITMAP* picture, PageRows& pixels, const TiffLayout& layout, std::uint32_t strip, StripRows& rows,
               CodedStrip& coded, std::string& reason) {
  const std::uint32_t first = strip * layout.rowsPerStrip;
  const std::uint32_t count = std::min(layout.rowsPerStrip, layout.height - first);
  const std::uint64_t bytes = layout.rowBytes * count;
  try {
    if (rows.bytes.size() < bytes) rows.bytes.resize(bytes);
    coded.file.bytes.clear();
    // Room for what libtiff's coders give at most; the program's LZW coder
    // adds its codes alone.
    if (layout.compression != COMPRESSION_LZW) coded.file.bytes.reserve(bytes + bytes / 2 + 1024);
  } catch (const std::bad_alloc&) {
    reason = "there is not enough memory to code the picture";
    return false;
  }
  coded.file.position = 0;
  for (std::uint32_t row = 0; row < count; ++row) {
    const BYTE* from = pixels.Row(first + row, reason);
    if (!from) return false;
    CopyTiffRow(picture, layout, from, rows.bytes.data() + layout.rowBytes * row);
  }
  if (layout.compression != COMPRESSION_LZW) return CodeWithLibtiff(layout, rows.bytes.data(), count, coded, reason);
  if (layout.predictor == PREDICTOR_HORIZONTAL) Predict(layout, rows.bytes.data(), count);
  try {
    rows.lzw.Code(rows.bytes.data(), std::size_t(bytes), coded.file.bytes);
  } catch (const std::bad_alloc&) {
    reason = "there is not enough memory to code the picture";
    return false;
  }
  coded.offset = 0;
  coded.size = coded.file.bytes.size();
  return true;
}
