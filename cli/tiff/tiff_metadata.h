// What a picture carries besides its pixels, written as TIFF tags: colour
// profile, XMP and IPTC packets, the camera's EXIF and GPS tags.
#ifndef ZEM_CLI_TIFF_METADATA_H
#define ZEM_CLI_TIFF_METADATA_H

#include "tiff/output_page.h"

#include <FreeImage.h>
#include <tiffio.h>

#include <cstdint>

// Where the EXIF and GPS directories of a page were written; 0 for none.
struct ExifOffsets {
  std::uint64_t exif = 0;
  std::uint64_t gps = 0;
};

// Writes the page's EXIF and GPS tags, each as a directory of its own,
// into `tiff` before the page's own directory is begun. The page's size
// stands in for the camera's, and tags that point into the camera's file
// (its maker's notes, other directories) are left out.
bool WriteExifDirectories(TIFF* tiff, const OutputPage& page, ExifOffsets& offsets);

// Sets the page's colour profile, XMP and IPTC packets, its descriptive
// tags (camera make and model, date, artist, copyright...), a camera
// orientation (2 to 8) still to apply, and the pointers to its EXIF and
// GPS directories.
void SetPageMetadata(TIFF* tiff, FIBITMAP* picture, const ExifOffsets& offsets);

#endif
