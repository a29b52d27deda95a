#include "job/exif_block.h"

#include <cstring>
#include <set>
#include <vector>

namespace {

const unsigned kOrientation = 0x0112;
const unsigned kShort = 3;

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

bool SetBlockOrientationToUpright(unsigned char* block, std::size_t size) {
  Reader tiff{};
  std::size_t start = 0;
  if (!OpenTiff(block, size, tiff, start)) return false;
  const std::size_t directory = tiff.Long(4);
  if (!tiff.Fits(directory, 2)) return false;
  const std::size_t entries = tiff.Short(directory);
  if (!tiff.Fits(directory + 2, entries * 12)) return false;
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t entry = directory + 2 + 12 * i;
    if (tiff.Short(entry) != kOrientation) continue;
    // A short with a count of 1 is stored in the entry itself.
    if (tiff.Short(entry + 2) != kShort || tiff.Long(entry + 4) != 1) return false;
    unsigned char* value = block + start + entry + 8;
    value[tiff.littleEnd ? 0 : 1] = 1;
    value[tiff.littleEnd ? 1 : 0] = 0;
  }
  return true;
}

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
    FreeImage_SetMetadata(FIMD_EXIF_RAW, image, "ExifRaw", nullptr);
  }
  if (upright) FreeImage_DeleteTag(upright);
}
