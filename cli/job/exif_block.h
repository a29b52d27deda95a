// The raw EXIF block that the JPEG and WebP writers store as it is, and
// whether a camera's block can be read safely at all.
#ifndef ZEM_CLI_EXIF_BLOCK_H
#define ZEM_CLI_EXIF_BLOCK_H

#include <FreeImage.h>

#include <cstddef>
#include <string>

// Sets the Orientation tag (274) of the first directory of a TIFF-structured
// EXIF block (optionally after "Exif\0\0"), in either byte order, to 1.
// Every offset is checked against `size`. False when the block cannot be
// read that far; true when the tag is set or the directory has none.
bool SetBlockOrientationToUpright(unsigned char* block, std::size_t size);

// The picture's raw EXIF block (FIMD_EXIF_RAW) made to say orientation 1,
// or dropped when it cannot be read, so that no viewer turns the result
// again and no block is written that was not understood.
void SetRawOrientationToUpright(FIBITMAP* image);

// Whether a TIFF-structured EXIF block (optionally after "Exif\0\0") can be
// walked without reading past its end: the header whole, and every
// directory the block links (the first, the next one after it, the Exif,
// GPS and interoperability directories), with each entry's value and the
// thumbnail the directories point to, inside `size` bytes; a directory
// reached twice counts as unsound. When it cannot, false with `why` set to a
// few words on the first fault found.
bool ExifBlockIsSound(const unsigned char* block, std::size_t size, std::string& why);

#endif
