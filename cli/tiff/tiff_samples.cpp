/*
 * Walks the directories through one handle, adding one entry for each.
 */
#include "tiff/tiff_samples.h"

#include <tiffio.h>

#include <cstdint>

std::vector<bool> OneSamplePages(LibraryFile file) {
  std::vector<bool> pages;
  TiffErrors errors;
  // The "m" keeps libtiff from memory-mapping the file.
  TIFF* tiff = OpenTiff(file, "rm", errors);
  if (!tiff) return pages;
  do {
    std::uint16_t samples = 1, extraCount = 0;
    std::uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    // ExtraSamples has no default, so an absent tag makes this call fail.
    const bool hasExtra = TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0;
    pages.push_back(samples == 1 && !hasExtra);
  } while (TIFFReadDirectory(tiff));
  TIFFClose(tiff);
  return pages;
}
