// The raw EXIF block that the JPEG and WebP writers store as it is, made
// true to the turned picture, and whether a camera's block can be read
// safely at all.
#ifndef ZEM_CLI_EXIF_BLOCK_H
#define ZEM_CLI_EXIF_BLOCK_H

#include <FreeImage.h>

#include <cstddef>
#include <string>

// What the block is made to say of the turned picture.
struct TurnedFacts {
  bool sidesExchanged = false;  // the result lies on its side of the stored input
  unsigned width = 0;           // the result's size in pixels; 0 leaves the block's alone
  unsigned height = 0;
  bool keepOrientation = false;  // the Orientation tag left as stored (the pixels were turned as stored)
};

// Mends a TIFF-structured EXIF block (optionally after "Exif\0\0"), in
// either byte order: its first directory's Orientation (274) set to 1
// (unless `facts` keep it), its
// XResolution and YResolution exchanged when `facts` say the sides are,
// and the EXIF directory's PixelXDimension and PixelYDimension (40962,
// 40963) set to `facts`' size (a short made a long where the size needs
// it). Every offset is checked against `size`. False when the block cannot
// be read that far; true when what it holds of these tags is set.
bool MendExifBlock(unsigned char* block, std::size_t size, const TurnedFacts& facts = {});

// The picture's raw EXIF block (FIMD_EXIF_RAW) mended as MendExifBlock
// does, or dropped when it cannot be read, so that no viewer turns the
// result again and no block is written that was not understood.
void MendRawExif(FIBITMAP* image, const TurnedFacts& facts = {});

// The raw EXIF block framed as `fif` stores it: behind "Exif\0\0" in a
// JPEG's APP1 segment, bare (starting with the byte order) in a WebP's
// EXIF chunk. Other formats' blocks are left alone.
void FrameRawExifFor(FREE_IMAGE_FORMAT fif, FIBITMAP* image);

// Whether a TIFF-structured EXIF block (optionally after "Exif\0\0") can be
// walked without reading past its end: the header whole, and every
// directory the block links (the first, the next one after it, the Exif,
// GPS and interoperability directories), with each entry's value and the
// thumbnail the directories point to, inside `size` bytes; a directory
// reached twice counts as unsound. When it cannot, false with `why` set to a
// few words on the first fault found.
bool ExifBlockIsSound(const unsigned char* block, std::size_t size, std::string& why);

#endif
