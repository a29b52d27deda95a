/*
 * Keeps one table of the compressions a user can name; the lookups by name and by value and the
 * joined lists of names all walk it, so a new row reaches each of them.
 */
#include "tiff/tiff_compression.h"

#include <tiffio.h>

const std::vector<NamedCompression>& NamedCompressions() {
  // Built on the first call and never changed after, so the entry pointers that the lookups return
  // stay good.
  static const std::vector<NamedCompression> kNamed = {
      {"lzw", TiffCompression::kLzw, COMPRESSION_LZW, false, true},
      {"deflate", TiffCompression::kDeflate, COMPRESSION_ADOBE_DEFLATE, false, true},
      {"zstd", TiffCompression::kZstd, COMPRESSION_ZSTD, false, false},
      {"none", TiffCompression::kNone, COMPRESSION_NONE, false, true},
      {"g4", TiffCompression::kG4, COMPRESSION_CCITTFAX4, true, false},
  };
  return kNamed;
}

const NamedCompression* CompressionNamed(const std::string& name) {
  for (const NamedCompression& entry : NamedCompressions()) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

const NamedCompression* CompressionEntry(TiffCompression value) {
  for (const NamedCompression& entry : NamedCompressions()) {
    if (entry.value == value) return &entry;
  }
  return nullptr;
}

std::string CompressionNames(bool (*keep)(const NamedCompression&), const char* last, const char* oneBitNote) {
  std::vector<std::string> names;
  for (const NamedCompression& entry : NamedCompressions()) {
    if (keep(entry)) names.push_back(std::string(entry.name) + (entry.oneBitOnly ? oneBitNote : ""));
  }
  std::string listed;
  for (std::size_t k = 0; k < names.size(); ++k) {
    // For a, b, c and a `last` of " or ", k = 1 takes ", " and k = 2 takes " or ": "a, b or c". A
    // lone name gets no separator, as k == 0 is tested first.
    listed += (k == 0 ? "" : k + 1 == names.size() ? last : ", ") + names[k];
  }
  return listed;
}

bool AnyCompression(const NamedCompression&) { return true; }
bool ForAnyDepth(const NamedCompression& entry) { return !entry.oneBitOnly; }
bool InEveryBuild(const NamedCompression& entry) { return entry.inEveryBuild; }
