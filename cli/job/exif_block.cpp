/*
 * Rewrites the orientation held in a picture's raw EXIF block. SetRawOrientationToUpright copies
 * the tag's bytes and passes the copy to SetBlockOrientationToUpright, which walks the first
 * directory through a Reader in the block's own byte order. The picture gets the patched copy only
 * when that walk succeeds; otherwise the block is dropped.
 */
#include "job/exif_block.h"

#include <cstring>
#include <vector>

namespace {

const unsigned kOrientation = 0x0112;
const unsigned kShort = 3;

struct Reader {
  unsigned char* bytes;
  std::size_t size;
  bool littleEnd;

  // Subtracting after the first test keeps a huge offset from overflowing. Short, Long and
  // SetShort check nothing themselves, so their bytes must be covered by Fits first.
  bool Fits(std::size_t at, std::size_t length) const { return at <= size && length <= size - at; }
  unsigned Short(std::size_t at) const {
    return littleEnd ? bytes[at] | bytes[at + 1] << 8 : bytes[at] << 8 | bytes[at + 1];
  }
  std::size_t Long(std::size_t at) const {
    return littleEnd ? std::size_t(bytes[at]) | std::size_t(bytes[at + 1]) << 8 | std::size_t(bytes[at + 2]) << 16 |
                           std::size_t(bytes[at + 3]) << 24
                     : std::size_t(bytes[at]) << 24 | std::size_t(bytes[at + 1]) << 16 |
                           std::size_t(bytes[at + 2]) << 8 | std::size_t(bytes[at + 3]);
  }
  void SetShort(std::size_t at, unsigned value) {
    bytes[at + (littleEnd ? 0 : 1)] = static_cast<unsigned char>(value & 0xFF);
    bytes[at + (littleEnd ? 1 : 0)] = static_cast<unsigned char>(value >> 8);
  }
};

}  // namespace

bool SetBlockOrientationToUpright(unsigned char* block, std::size_t size) {
  // Offsets inside the block count from the TIFF header, so the prefix is cut off first.
  const std::size_t start = size >= 6 && std::memcmp(block, "Exif\0\0", 6) == 0 ? 6 : 0;
  Reader tiff{block + start, size - start, true};
  if (!tiff.Fits(0, 8)) return false;
  if (std::memcmp(tiff.bytes, "II", 2) != 0 && std::memcmp(tiff.bytes, "MM", 2) != 0) return false;
  tiff.littleEnd = tiff.bytes[0] == 'I';
  if (tiff.Short(2) != 42) return false;
  const std::size_t directory = tiff.Long(4);
  if (!tiff.Fits(directory, 2)) return false;
  const std::size_t entries = tiff.Short(directory);
  // Covers the whole entry list at once, so the loop needs no further checks: 2 entries take 24
  // bytes.
  if (!tiff.Fits(directory + 2, entries * 12)) return false;
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t entry = directory + 2 + 12 * i;
    if (tiff.Short(entry) != kOrientation) continue;
    // A short with a count of 1 is stored in the entry itself.
    if (tiff.Short(entry + 2) != kShort || tiff.Long(entry + 4) != 1) return false;
    // The value starts at byte 8 of the entry. The loop goes on, so a repeated tag is set too.
    tiff.SetShort(entry + 8, 1);
  }
  return true;
}

void SetRawOrientationToUpright(FIBITMAP* image) {
  FITAG* tag = nullptr;
  if (!FreeImage_GetMetadata(FIMD_EXIF_RAW, image, "ExifRaw", &tag) || !tag) return;
  const std::size_t size = FreeImage_GetTagLength(tag);
  const auto* value = static_cast<const unsigned char*>(FreeImage_GetTagValue(tag));
  std::vector<unsigned char> block(value, value + (value ? size : 0));
  FITAG* upright = block.empty() || !SetBlockOrientationToUpright(block.data(), block.size()) ? nullptr
                                                                                              : FreeImage_CloneTag(tag);
  if (upright && FreeImage_SetTagValue(upright, block.data())) {
    FreeImage_SetMetadata(FIMD_EXIF_RAW, image, "ExifRaw", upright);
  } else {
    // A null tag removes the key.
    FreeImage_SetMetadata(FIMD_EXIF_RAW, image, "ExifRaw", nullptr);
  }
  // FreeImage_SetMetadata stores its own copy, so the clone is still owned here.
  if (upright) FreeImage_DeleteTag(upright);
}
