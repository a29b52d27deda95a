// TIFF's LZW coding of one strip, done here rather than by libtiff's coder
// for speed (bench/README.md has the figures): the dictionary is an
// open-addressed table kept under an eighth full, so that most look-ups
// take one probe, and emptied entry by entry.
//
// The stream is what TIFF 6.0 (section 13) describes and every reader
// decodes: a Clear code first, codes of 9 to 12 bits written from the most
// significant bit, each width taken one code early (after entry 511, 1023
// and 2047 are added), a Clear code (and a fresh table) once entry 4093 is
// added, and End of Information last. The table is never cleared early.
#ifndef ZEM_CLI_LZW_CODER_H
#define ZEM_CLI_LZW_CODER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include <memory>

class LzwStrings;

// One thread's coder, its table and its room for the codes kept from strip
// to strip: `coded` grows by the codes alone, not by room for the most a
// strip could take, so that the strips waiting to be written hold little
// fresh memory.
class LzwCoder {
 public:
  LzwCoder();
  ~LzwCoder();
  // Appends the LZW coding of bytes[0 .. count - 1] (count at least 1) to
  // `coded`. Throws std::bad_alloc when the table or `coded` cannot be had.
  void Code(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint8_t>& coded);

 private:
  std::unique_ptr<LzwStrings> strings_;
  std::unique_ptr<std::uint8_t[]> room_;
  std::size_t roomBytes_ = 0;
};

#endif
