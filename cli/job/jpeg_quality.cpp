/*
 * Estimates a JPEG's quality by trial. JpegQuality walks the marker segments from the start of the
 * stream and gathers quantization tables through Segments, then QualityOfTables scales the
 * standard tables to each quality from 1 to 100 and keeps the one with the smallest summed
 * difference. A walk that stops early still uses the tables gathered so far.
 */
#include "job/jpeg_quality.h"

#include <cstdlib>

namespace {

// The standard's example tables (Annex K), in natural (row by row) order.
const int kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                            14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                            18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                            49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const int kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
                              99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Where the k-th step of a segment's zigzag order lies in natural order.
const int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                         41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                         30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The step the IJG library makes of a standard step at `quality`.
long Scaled(int step, int quality) {
  // A percentage: quality 25 gives 200, 50 gives 100, 75 gives 50 and 100 gives 0. Quality must be
  // at least 1, or this divides by zero.
  const long scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  // Adding 50 rounds to the nearest: step 11 at quality 75 is 600 / 100 = 6.
  const long value = (step * scale + 50) / 100;
  // Steps stay within 1 to 255: quality 100 scales each to 0, which becomes 1.
  return value < 1 ? 1 : value > 255 ? 255 : value;
}

// The file's steps are in zigzag order and the standard's in natural order, so k = 2 is compared
// with standard[8].
long Distance(const QuantTable& table, const int* standard, int quality) {
  long distance = 0;
  for (int k = 0; k < 64; ++k) distance += std::labs(long(table.steps[k]) - Scaled(standard[kZigzag[k]], quality));
  return distance;
}

// The first table with the number wins; a later redefinition is ignored.
const QuantTable* Find(const std::vector<QuantTable>& tables, int number) {
  for (const QuantTable& table : tables) {
    if (table.number == number) return &table;
  }
  return nullptr;
}

// The DQT segments of the markers before the first scan.
class Segments {
 public:
  explicit Segments(DescriptorStream& stream) : stream_(stream), io_(stream.IO()) {}
  bool Byte(int& value) {
    unsigned char byte;
    if (io_->read_proc(&byte, 1, 1, stream_.Handle()) != 1) return false;
    value = byte;
    return true;
  }
  bool Word(int& value) {
    int high, low;
    if (!Byte(high) || !Byte(low)) return false;
    value = high << 8 | low;
    return true;
  }
  bool Skip(long length) { return io_->seek_proc(stream_.Handle(), length, SEEK_CUR) == 0; }

  // One DQT segment's tables, `length` bytes after its length field.
  bool ReadTables(int length, std::vector<QuantTable>& tables) {
    // One segment may hold several tables: 130 bytes are two 8-bit tables of 1 + 64 bytes each.
    while (length > 0) {
      int precisionAndId;
      if (!Byte(precisionAndId)) return false;
      const bool wide = (precisionAndId >> 4) != 0;
      QuantTable table{precisionAndId & 15, {}};
      for (int k = 0; k < 64; ++k) {
        int step = 0;
        if (!(wide ? Word(step) : Byte(step))) return false;
        table.steps[k] = std::uint16_t(step);
      }
      length -= 1 + (wide ? 128 : 64);
      // A table that runs past its segment's length is not kept, though those before it are.
      if (length < 0) return false;
      tables.push_back(table);
    }
    return true;
  }

 private:
  DescriptorStream& stream_;
  FreeImageIO* io_;
};

}  // namespace

int QualityOfTables(const std::vector<QuantTable>& tables) {
  const QuantTable* luminance = Find(tables, 0);
  if (!luminance) return 0;
  const QuantTable* chrominance = Find(tables, 1);
  int best = 0;
  long bestDistance = -1;
  for (int quality = 1; quality <= 100; ++quality) {
    long distance = Distance(*luminance, kLuminance, quality);
    if (chrominance) distance += Distance(*chrominance, kChrominance, quality);
    // The strict comparison keeps the lowest quality on a tie; -1 marks that nothing has been
    // measured yet.
    if (bestDistance < 0 || distance < bestDistance) {
      best = quality;
      bestDistance = distance;
    }
  }
  return best;
}

int JpegQuality(DescriptorStream& stream) {
  stream.Rewind();
  Segments segments(stream);
  std::vector<QuantTable> tables;
  int first, second;
  bool sound = segments.Byte(first) && segments.Byte(second) && first == 0xFF && second == 0xD8;
  while (sound) {
    int marker;
    sound = segments.Byte(first) && first == 0xFF && segments.Byte(marker);
    while (sound && marker == 0xFF) sound = segments.Byte(marker);  // fill bytes
    int length = 0;
    // The length counts its own two bytes, so less than 2 is invalid. The scan and end markers are
    // tested first, before any length is read.
    if (!sound || marker == 0xDA || marker == 0xD9 || !segments.Word(length) || length < 2) break;
    sound = marker == 0xDB ? segments.ReadTables(length - 2, tables) : segments.Skip(length - 2);
  }
  stream.Rewind();
  return QualityOfTables(tables);
}
