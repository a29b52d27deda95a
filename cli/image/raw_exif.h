// The camera's raw EXIF block of a picture, as the formats that hold it as
// one TIFF structure (PNG's eXIf, JP2's EXIF box) want it.
#ifndef ZEM_CLI_RAW_EXIF_H
#define ZEM_CLI_RAW_EXIF_H

#include <FreeImage.h>

#include <cstddef>

// The raw EXIF block of `picture` without its "Exif\0\0" mark, from its
// byte order on, with `size` its length; null when the picture has none
// or the block does not start with a TIFF header. The bytes are the
// picture's: they live as long as its metadata is unchanged.
const unsigned char* RawExifTiff(FIBITMAP* picture, std::size_t& size);

#endif
