// A JPEG file in memory decoded by libjpeg with its accurate integer
// inverse DCT and fancy upsampling: the pixels djpeg -dct int gives.
#ifndef ZEM_CLI_JPEG_DECODER_H
#define ZEM_CLI_JPEG_DECODER_H

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What a JPEG's colours decode to here: grey (one component), colour
// (YCbCr or RGB, three), or anything else (CMYK, YCCK, unknown), which is
// left to the image library.
enum class JpegColours { kGrey, kColour, kOther };

struct JpegHeader {
  unsigned width = 0, height = 0;
  JpegColours colours = JpegColours::kOther;
};

// One decoding of the `size` bytes at `file`, which must outlive it.
class JpegDecoder {
 public:
  JpegDecoder(const std::uint8_t* file, std::size_t size);
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // Reads the header, up to the first scan. False with `error` set to the
  // codec's words when it cannot.
  bool ReadHeader(JpegHeader& header, std::string& error);

  // After ReadHeader, for grey or colour: decodes every row into `picture`,
  // an 8-bit (grey) or 24-bit bitmap of the header's size, straight into its
  // rows (bottom-up, samples in the bitmap's own order). A picture cut
  // short is completed by the codec, with a warning. False with `error`
  // set when the codec gives up (or the file holds more scans than any
  // picture needs), the picture then partly written.
  bool Decode(FIBITMAP* picture, std::string& error);

  // What the codec warned of so far, in its words: the first warning, as
  // libjpeg reports warnings by default.
  const std::vector<std::string>& Warnings() const;

  // The most scans a progressive file may hold; one that holds more is
  // refused rather than decoded for ever.
  static constexpr int kMostScans = 500;

  struct State;  // libjpeg's, known to the decoder alone

 private:
  std::unique_ptr<State> state_;
};

#endif
