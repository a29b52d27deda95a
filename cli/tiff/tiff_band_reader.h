// One thread's decoding of a TIFF page: a band of rows (the rows of one
// strip, or of one row of tiles, of every plane) at a time, decoded and
// put straight into the picture's rows.
#ifndef ZEM_CLI_TIFF_BAND_READER_H
#define ZEM_CLI_TIFF_BAND_READER_H

#include "tiff/tiff_read_plan.h"

#include <FreeImage.h>
#include <tiffio.h>

#include <cstdint>
#include <vector>

// How many bands the page of `plan` has.
std::uint32_t BandCount(const TiffReadPlan& plan);

class BandReader {
 public:
  // `tiff` (this thread's own handle, at the page) and `picture` (of the
  // plan's type, depth and size) must outlive the reader.
  BandReader(TIFF* tiff, const TiffReadPlan& plan, FIBITMAP* picture) : tiff_(tiff), plan_(plan), picture_(picture) {}

  // Decodes band `band` into the picture's rows. False when a strip or tile
  // cannot be decoded whole, or memory runs out.
  bool Read(std::uint32_t band);

 private:
  bool DecodeStrips(std::uint32_t band, std::uint32_t rows);
  bool DecodeTiles(std::uint32_t band, std::uint32_t rows);
  void PutRow(std::uint32_t y, std::uint32_t row);

  TIFF* tiff_;
  const TiffReadPlan& plan_;
  FIBITMAP* picture_;
  std::vector<std::uint8_t> rows_;   // the band's rows, plane after plane
  std::vector<std::uint8_t> block_;  // one decoded tile
};

#endif
