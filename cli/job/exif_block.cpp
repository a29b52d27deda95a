#include "job/exif_block.h"

#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

struct Reader {
  const unsigned char* bytes;
  std::size_t size;
  bool littleEnd;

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
};

// The TIFF structure of `block`, past an "Exif\0\0" prefix if any, with its
// byte order read; false when its header is not a TIFF header.
bool OpenTiff(const unsigned char* block, std::size_t size, Reader& tiff, std::size_t& start) {
  start = size >= 6 && std::memcmp(block, "Exif\0\0", 6) == 0 ? 6 : 0;
  tiff = Reader{block + start, size - start, true};
  if (!tiff.Fits(0, 8)) return false;
  if (std::memcmp(tiff.bytes, "II", 2) != 0 && std::memcmp(tiff.bytes, "MM", 2) != 0) return false;
  tiff.littleEnd = tiff.bytes[0] == 'I';
  return tiff.Short(2) == 42;
}

// Bytes of one value of each TIFF field type (1 to 13), 0 for types
// unknown, whose values nobody reads.
std::size_t TypeBytes(unsigned type) {
  static const std::size_t bytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
  return type < sizeof bytes / sizeof bytes[0] ? bytes[type] : 0;
}

// The tags whose value is the offset of another directory.
bool LinksDirectory(unsigned tag) { return tag == 0x8769 || tag == 0x8825 || tag == 0xA005; }

// Walks the directories of one EXIF block, checking every read against
// its size.
class SoundnessCheck {
 public:
  explicit SoundnessCheck(const Reader& tiff) : tiff_(tiff) {}
  // The directory at `offset` and every one it links, `depth` links down
  // from the first.
  bool Directory(std::size_t offset, int depth, bool first, std::string& why);

 private:
  bool Entry(std::size_t entry, int depth, std::string& why);
  bool Thumbnail(std::size_t directory, std::size_t entries, std::string& why);

  const Reader& tiff_;
  std::set<std::size_t> seen_;
};

bool SoundnessCheck::Directory(std::size_t offset, int depth, bool first, std::string& why) {
  if (depth > 4 || !seen_.insert(offset).second) {
    why = "its directories link in a loop";
    return false;
  }
  if (!tiff_.Fits(offset, 2)) {
    why = "a directory starts past the block's end";
    return false;
  }
  const std::size_t entries = tiff_.Short(offset);
  if (!tiff_.Fits(offset + 2, entries * 12 + 4)) {
    why = "a directory claims " + std::to_string(entries) + " entries in a block of " + std::to_string(tiff_.size) +
          " bytes";
    return false;
  }
  for (std::size_t i = 0; i < entries; ++i) {
    if (!Entry(offset + 2 + 12 * i, depth, why)) return false;
  }
  if (!first) return true;
  const std::size_t next = tiff_.Long(offset + 2 + entries * 12);
  return next == 0 || (Directory(next, depth + 1, false, why) && Thumbnail(next, tiff_.Short(next), why));
}

bool SoundnessCheck::Entry(std::size_t entry, int depth, std::string& why) {
  const unsigned tag = tiff_.Short(entry), type = tiff_.Short(entry + 2);
  const std::size_t count = tiff_.Long(entry + 4), bytes = TypeBytes(type);
  if (bytes > 0 && count > tiff_.size / bytes) {
    why = "an entry claims " + std::to_string(count) + " values in a block of " + std::to_string(tiff_.size) + " bytes";
    return false;
  }
  if (bytes * count > 4 && !tiff_.Fits(tiff_.Long(entry + 8), bytes * count)) {
    why = "an entry's value lies past the block's end";
    return false;
  }
  if (!LinksDirectory(tag) || count != 1 || bytes != 4) return true;
  return Directory(tiff_.Long(entry + 8), depth + 1, false, why);
}

// The thumbnail that the directory after the first points to (its
// JPEGInterchangeFormat and its length) lies inside the block.
bool SoundnessCheck::Thumbnail(std::size_t directory, std::size_t entries, std::string& why) {
  std::size_t start = 0, length = 0;
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t entry = directory + 2 + 12 * i;
    if (tiff_.Short(entry) == 0x0201) start = tiff_.Long(entry + 8);
    if (tiff_.Short(entry) == 0x0202) length = tiff_.Long(entry + 8);
  }
  if (length == 0 || tiff_.Fits(start, length)) return true;
  why = "its thumbnail lies past the block's end";
  return false;
}

}  // namespace

bool ExifBlockIsSound(const unsigned char* block, std::size_t size, std::string& why) {
  Reader tiff{};
  std::size_t start = 0;
  if (!OpenTiff(block, size, tiff, start)) {
    why = size - start < 8 ? "its TIFF header is cut short" : "it has no TIFF header";
    return false;
  }
  SoundnessCheck check(tiff);
  return check.Directory(tiff.Long(4), 0, true, why);
}

namespace {

const unsigned kOrientation = 0x0112;
const unsigned kXResolution = 282, kYResolution = 283;
const unsigned kExifDirectory = 34665;
const unsigned kPixelXDimension = 40962, kPixelYDimension = 40963;
const unsigned kShort = 3, kLong = 4;
const unsigned char kPrefix[] = {'E', 'x', 'i', 'f', 0, 0};

// The block as it is edited: the reader's reads, and writes through
// `out`, the same bytes.
struct Editor : Reader {
  unsigned char* out;

  Editor(unsigned char* block, std::size_t length, bool little) : Reader{block, length, little}, out(block) {}
  void SetShort(std::size_t at, unsigned value) {
    out[at + (littleEnd ? 0 : 1)] = static_cast<unsigned char>(value & 0xFF);
    out[at + (littleEnd ? 1 : 0)] = static_cast<unsigned char>(value >> 8 & 0xFF);
  }
  void SetLong(std::size_t at, std::size_t value) {
    for (int k = 0; k < 4; ++k) out[at + (littleEnd ? k : 3 - k)] = static_cast<unsigned char>(value >> (8 * k) & 0xFF);
  }
  // The entry for `id` in the directory at `directory`, whose entries have
  // been checked to fit; 0 for none.
  std::size_t Entry(std::size_t directory, unsigned id) const {
    const std::size_t entries = Short(directory);
    for (std::size_t i = 0; i < entries; ++i) {
      if (Short(directory + 2 + 12 * i) == id) return directory + 2 + 12 * i;
    }
    return 0;
  }
  // Whether the directory at `at` and its entries lie within the block.
  bool DirectoryFits(std::size_t at) const { return Fits(at, 2) && Fits(at + 2, std::size_t(Short(at)) * 12); }
};

// Sets the count-1 short or long entry `entry` to `value`, a short made a
// long where the value needs it. False when the entry is of another kind.
bool SetCount(Editor& tiff, std::size_t entry, unsigned value) {
  const unsigned type = tiff.Short(entry + 2);
  if ((type != kShort && type != kLong) || tiff.Long(entry + 4) != 1) return false;
  if (type == kShort && value > 0xFFFF) tiff.SetShort(entry + 2, kLong);
  if (tiff.Short(entry + 2) == kShort) {
    tiff.SetShort(entry + 8, value);
    tiff.SetShort(entry + 10, 0);
  } else {
    tiff.SetLong(entry + 8, value);
  }
  return true;
}

// The first directory's two resolutions trade places: each entry keeps
// its tag and takes the other's type, count and value (or offset).
void ExchangeResolutions(Editor& tiff, std::size_t directory) {
  const std::size_t x = tiff.Entry(directory, kXResolution), y = tiff.Entry(directory, kYResolution);
  if (!x || !y) return;
  for (std::size_t k = 2; k < 12; ++k) std::swap(tiff.out[x + k], tiff.out[y + k]);
}

// The EXIF directory's pixel dimensions made the result's. False when the
// directory cannot be read.
bool SetPixelDimensions(Editor& tiff, std::size_t directory, const TurnedFacts& facts) {
  const std::size_t pointer = tiff.Entry(directory, kExifDirectory);
  if (!pointer || facts.width == 0) return true;
  const std::size_t exif = tiff.Long(pointer + 8);
  if (!tiff.DirectoryFits(exif)) return false;
  const std::size_t x = tiff.Entry(exif, kPixelXDimension), y = tiff.Entry(exif, kPixelYDimension);
  return (!x || SetCount(tiff, x, facts.width)) && (!y || SetCount(tiff, y, facts.height));
}

bool Prefixed(const unsigned char* block, std::size_t size) {
  return size >= sizeof kPrefix && std::memcmp(block, kPrefix, sizeof kPrefix) == 0;
}

}  // namespace

bool MendExifBlock(unsigned char* block, std::size_t size, const TurnedFacts& facts) {
  const std::size_t start = Prefixed(block, size) ? sizeof kPrefix : 0;
  Editor tiff(block + start, size - start, true);
  if (!tiff.Fits(0, 8)) return false;
  if (std::memcmp(tiff.bytes, "II", 2) != 0 && std::memcmp(tiff.bytes, "MM", 2) != 0) return false;
  tiff.littleEnd = tiff.bytes[0] == 'I';
  if (tiff.Short(2) != 42) return false;
  const std::size_t directory = tiff.Long(4);
  if (!tiff.DirectoryFits(directory)) return false;
  const std::size_t orientation = tiff.Entry(directory, kOrientation);
  if (orientation) {
    // A short with a count of 1 is stored in the entry itself.
    if (tiff.Short(orientation + 2) != kShort || tiff.Long(orientation + 4) != 1) return false;
    if (!facts.keepOrientation) tiff.SetShort(orientation + 8, 1);
  }
  if (facts.sidesExchanged) ExchangeResolutions(tiff, directory);
  return SetPixelDimensions(tiff, directory, facts);
}

void MendRawExif(FIBITMAP* image, const TurnedFacts& facts) {
  FITAG* tag = nullptr;
  if (!FreeImage_GetMetadata(FIMD_EXIF_RAW, image, "ExifRaw", &tag) || !tag) return;
  const std::size_t size = FreeImage_GetTagLength(tag);
  const auto* value = static_cast<const unsigned char*>(FreeImage_GetTagValue(tag));
  std::vector<unsigned char> block(value, value + (value ? size : 0));
  FITAG* upright =
      block.empty() || !MendExifBlock(block.data(), block.size(), facts) ? nullptr : FreeImage_CloneTag(tag);
  if (upright && FreeImage_SetTagValue(upright, block.data())) {
    FreeImage_SetMetadata(FIMD_EXIF_RAW, image, "ExifRaw", upright);
  } else {
    FreeImage_SetMetadata(FIMD_EXIF_RAW, image, "ExifRaw", nullptr);
  }
  if (upright) FreeImage_DeleteTag(upright);
}

void FrameRawExifFor(FREE_IMAGE_FORMAT fif, FIBITMAP* image) {
  if (fif != FIF_JPEG && fif != FIF_WEBP) return;
  FITAG* tag = nullptr;
  if (!FreeImage_GetMetadata(FIMD_EXIF_RAW, image, "ExifRaw", &tag) || !tag || !FreeImage_GetTagValue(tag)) return;
  const auto* value = static_cast<const unsigned char*>(FreeImage_GetTagValue(tag));
  const std::size_t size = FreeImage_GetTagLength(tag);
  const bool prefixed = Prefixed(value, size);
  if (prefixed == (fif == FIF_JPEG)) return;
  std::vector<unsigned char> block;
  if (prefixed) {
    block.assign(value + sizeof kPrefix, value + size);
  } else {
    block.assign(kPrefix, kPrefix + sizeof kPrefix);
    block.insert(block.end(), value, value + size);
  }
  FITAG* framed = FreeImage_CloneTag(tag);
  if (framed && FreeImage_SetTagLength(framed, DWORD(block.size())) &&
      FreeImage_SetTagCount(framed, DWORD(block.size())) && FreeImage_SetTagValue(framed, block.data())) {
    FreeImage_SetMetadata(FIMD_EXIF_RAW, image, "ExifRaw", framed);
  }
  if (framed) FreeImage_DeleteTag(framed);
}
