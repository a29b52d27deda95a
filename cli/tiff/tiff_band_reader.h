// One thread's decoding of a TIFF page: a band of rows (the rows of one
// strip, or of one row of tiles, of every plane) at a time, decoded and
// then put into the picture's rows.
#ifndef ZEM_CLI_TIFF_BAND_READER_H
#define ZEM_CLI_TIFF_BAND_READER_H

#include "tiff/tiff_read_plan.h"

#include <FreeImage.h>
#include <tiffio.h>

#include <cstdint>
#include <memory>

// How many bands the page of `plan` has.
std::uint32_t BandCount(const TiffReadPlan& plan);

class BandReader {
 public:
  // `tiff` (this thread's own handle, at the page) must outlive the reader.
  BandReader(TIFF* tiff, const TiffReadPlan& plan) : tiff_(tiff), plan_(plan) {}

  // Decodes band `band` into the reader's own rows. False when a strip or
  // tile cannot be decoded whole, or memory runs out.
  bool Decode(std::uint32_t band);
  // Puts the rows of the band last decoded into `picture`, of the plan's
  // type, depth and size.
  void Put(FIBITMAP* picture) const;

 private:
  bool DecodeStrips(std::uint32_t band, std::uint32_t rows);
  bool DecodeTiles(std::uint32_t band, std::uint32_t rows);
  void PutRow(FIBITMAP* picture, std::uint32_t y, std::uint32_t row) const;

  TIFF* tiff_;
  const TiffReadPlan& plan_;
  std::uint32_t top_ = 0, bandRows_ = 0;  // of the band last decoded
  // Room for `bytes` in `buffer`, whose bytes are left as they are (every
  // byte a band's rows use is decoded into before it is read).
  static bool Reserve(std::unique_ptr<std::uint8_t[]>& buffer, std::uint64_t& size, std::uint64_t bytes);

  std::unique_ptr<std::uint8_t[]> rows_;   // the band's rows, plane after plane
  std::unique_ptr<std::uint8_t[]> block_;  // one decoded tile
  std::uint64_t rowsSize_ = 0, blockSize_ = 0;
};

#endif
