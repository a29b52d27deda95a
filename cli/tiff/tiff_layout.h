// How a picture's pixels are laid out in a TIFF: the tags that describe
// them, how they are compressed, how they are cut into strips, and the
// TIFF's rows made from the picture's.
#ifndef ZEM_CLI_TIFF_LAYOUT_H
#define ZEM_CLI_TIFF_LAYOUT_H

#include "tiff/output_page.h"
#include "tiff/tiff_compression.h"

#include <FreeImage.h>

#include <cstdint>
#include <string>

struct TiffLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t photometric = 0;
  std::uint16_t bitsPerSample = 0;
  std::uint16_t samplesPerPixel = 0;
  std::uint16_t sampleFormat = 0;
  bool alpha = false;           // the last sample is unassociated alpha
  bool alphaFromTable = false;  // an 8-bit index or grey, its alpha from the transparency table
  bool bitsAsBytes = false;     // a 1-bit picture stored as 8-bit indices (to carry its alpha)
  bool swapRedBlue = false;     // the picture's bytes are blue, green, red (alpha)
  bool colourMap = false;       // a ColorMap is written from the picture's palette
  std::uint16_t compression = 0;
  std::uint16_t predictor = 1;
  std::uint64_t rowBytes = 0;  // of one TIFF row
  std::uint32_t rowsPerStrip = 0;
  std::uint32_t strips = 0;
  std::uint32_t stripsPerRun = 1;  // strips a coding thread takes at a time
  // When the compression asked for is refused: the compressions that would
  // do instead, for the caller to offer in the option's own words.
  bool (*compressionsInstead)(const NamedCompression&) = nullptr;
};

// Bytes of pixels a strip aims at before coding: large enough that the
// coder's tables warm up and strips cost little in the directory, small
// enough that readers decode a strip into a small buffer and that many
// strips are coded at once.
constexpr std::uint64_t kStripBytes = 256 * 1024;

// Rows of a turn that a coding thread makes at once, at least: enough that
// the column shear's bands spread over them cost little (a band's rows
// spread over at most 91 rows more), few enough that every thread's run
// stays a MB or two and that a picture's runs spread evenly over the
// threads, the first ready to write soon and the last not long after the
// others (bench/README.md: 64 rows took 2 to 8 % less time than 128).
constexpr std::uint32_t kRunRows = 64;

// The layout `page` is written in with `compression`: a turn's page in
// runs of whole strips of at least kRunRows rows, a whole picture a strip
// at a time. False, with `reason` saying what to use instead, when the
// compression cannot code the picture (G4 codes 1-bit pictures only) or is
// not built into libtiff.
bool LayoutOf(const OutputPage& page, TiffCompression compression, TiffLayout& layout, std::string& reason);

// The stored bytes `from` of a row of `picture`'s kind as the TIFF stores
// them, into `to`, which holds layout.rowBytes bytes.
void CopyTiffRow(FIBITMAP* picture, const TiffLayout& layout, const BYTE* from, std::uint8_t* to);

#endif
