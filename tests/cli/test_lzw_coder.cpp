// The program's LZW coder: libtiff's decoder gives back every byte, for
// strings that fill the table once or many times, end just before, on and
// after a table's end or a change of code width, and for the rows a
// picture gives.
#include "tiff/lzw_coder.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// `bytes` coded by `coder` as the one strip of a one-row 8-bit TIFF, and
// that strip read back by libtiff.
Bytes RoundTrip(LzwCoder& coder, const Bytes& bytes) {
  Bytes coded;
  coder.Code(bytes.data(), bytes.size(), coded);
  const int fd = memfd_create("lzw", 0);
  TIFF* out = TIFFFdOpen(fd, "lzw", "w");
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, std::uint32_t(bytes.size()));
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, 1);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 1);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFWriteRawStrip(out, 0, coded.data(), tmsize_t(coded.size()));
  TIFFWriteDirectory(out);
  TIFFFlush(out);
  lseek(fd, 0, SEEK_SET);
  TIFF* in = TIFFFdOpen(dup(fd), "lzw", "r");
  Bytes back(bytes.size() + 16, 0xEE);
  const tmsize_t read = in ? TIFFReadEncodedStrip(in, 0, back.data(), tmsize_t(back.size())) : -1;
  back.resize(read < 0 ? 0 : std::size_t(read));
  if (in) TIFFClose(in);
  TIFFClose(out);
  close(fd);
  return back;
}

Bytes Random(std::size_t count, unsigned seed, int spread = 256) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (std::uint8_t& b : bytes) b = std::uint8_t(random() % unsigned(spread));
  return bytes;
}

TEST(LzwCoder, LibtiffReadsBackEveryByte) {
  std::vector<Bytes> cases = {
      {0}, {255, 255}, {1, 2, 1, 2, 1, 2, 1}, Bytes(1 << 20, 0), Random(300000, 1), Random(200000, 2, 3)};
  Bytes ramp(100000);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = std::uint8_t(i * 7 / 5);
  cases.push_back(ramp);
  // Random bytes take about one code each: these end on every code around
  // the first widths' changes and the table's end.
  for (std::size_t count : {250u, 510u, 1020u, 2040u}) {
    for (std::size_t n = count; n < count + 12; ++n) cases.push_back(Random(n, unsigned(n)));
  }
  for (std::size_t n = 3820; n < 4100; ++n) cases.push_back(Random(n, unsigned(n)));
  // One coder for all, as a thread codes its strips one after another.
  LzwCoder coder;
  for (const Bytes& bytes : cases) { ASSERT_EQ(RoundTrip(coder, bytes), bytes) << bytes.size() << " bytes"; }
}

}  // namespace
