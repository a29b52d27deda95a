/*
 * Finds the TIFF structure inside a picture's raw EXIF tag and returns a pointer into the tag's
 * own value, without copying.
 */
#include "image/raw_exif.h"

#include <cstring>

const unsigned char* RawExifTiff(FIBITMAP* picture, std::size_t& size) {
  FITAG* tag = nullptr;
  if (!FreeImage_GetMetadata(FIMD_EXIF_RAW, picture, "ExifRaw", &tag) || !tag || !FreeImage_GetTagValue(tag))
    return nullptr;
  const auto* block = static_cast<const unsigned char*>(FreeImage_GetTagValue(tag));
  std::size_t length = FreeImage_GetTagLength(tag);
  if (length >= 6 && std::memcmp(block, "Exif\0\0", 6) == 0) {
    block += 6;
    length -= 6;
  }
  // A TIFF header takes 8 bytes: byte order, 42 and the first directory's offset.
  if (length < 8 || (std::memcmp(block, "II*\0", 4) != 0 && std::memcmp(block, "MM\0*", 4) != 0)) return nullptr;
  size = length;
  return block;
}
