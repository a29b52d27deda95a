// Raw EXIF blocks for test pictures, as the JPEG and WebP writers store them
// (FIMD_EXIF_RAW: "Exif\0\0" and a TIFF structure). Header only, needing
// nothing but the image library: the tests, the fuzzing seeds and
// scripts/compare-binaries-pictures.cpp (built alone, with -I) share it.
#ifndef ZEM_TESTS_RAW_EXIF_H
#define ZEM_TESTS_RAW_EXIF_H

#include <FreeImage.h>

#include <vector>

namespace fixtures {

// One entry of a directory: a short's value (type 3) is stored in its first
// two bytes, any other value as a long.
struct ExifEntry {
  unsigned tag, type, count, value;
};

// A block of one directory holding `entries` and no next one, in the byte
// order given.
inline std::vector<BYTE> RawExif(bool littleEnd, const std::vector<ExifEntry>& entries) {
  std::vector<BYTE> block = {'E', 'x', 'i', 'f', 0, 0};
  auto put16 = [&](unsigned v) {
    if (littleEnd) block.insert(block.end(), {BYTE(v), BYTE(v >> 8)});
    else block.insert(block.end(), {BYTE(v >> 8), BYTE(v)});
  };
  auto put32 = [&](unsigned v) {
    if (littleEnd) {
      put16(v & 0xFFFF);
      put16(v >> 16);
    } else {
      put16(v >> 16);
      put16(v & 0xFFFF);
    }
  };
  const BYTE order = littleEnd ? 'I' : 'M';
  block.insert(block.end(), {order, order});
  put16(42);
  put32(8);
  put16(unsigned(entries.size()));
  for (const ExifEntry& entry : entries) {
    put16(entry.tag);
    put16(entry.type);
    put32(entry.count);
    if (entry.type == 3) {
      put16(entry.value);
      put16(0);
    } else {
      put32(entry.value);
    }
  }
  put32(0);
  return block;
}

// `raw` as the picture's raw EXIF block.
inline void SetRawExif(FIBITMAP* image, const std::vector<BYTE>& raw) {
  FITAG* tag = FreeImage_CreateTag();
  FreeImage_SetTagKey(tag, "ExifRaw");
  FreeImage_SetTagType(tag, FIDT_BYTE);
  FreeImage_SetTagCount(tag, DWORD(raw.size()));
  FreeImage_SetTagLength(tag, DWORD(raw.size()));
  FreeImage_SetTagValue(tag, raw.data());
  FreeImage_SetMetadata(FIMD_EXIF_RAW, image, "ExifRaw", tag);
  FreeImage_DeleteTag(tag);
}

// A raw EXIF block of one tag, Orientation = `value`, in little-endian
// order, or big-endian with `bigEndian`.
inline void SetRawOrientation(FIBITMAP* image, int value, bool bigEndian = false) {
  SetRawExif(image, RawExif(!bigEndian, {{0x0112, 3, 1, unsigned(value)}}));
}

}  // namespace fixtures

#endif
