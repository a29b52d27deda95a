// The segments of a JPEG file's header, found without decoding it.
#ifndef ZEM_CLI_JPEG_MARKERS_H
#define ZEM_CLI_JPEG_MARKERS_H

#include <cstddef>
#include <cstdint>
#include <vector>

// One marker segment: its marker byte (0xE1 for APP1 ...) and where it
// lies in the file, from its 0xFF to its last byte.
struct JpegSegment {
  unsigned marker;
  std::size_t start;
  std::size_t length;
  // The segment's content, after its marker and length.
  std::size_t DataStart() const { return start + 4; }
  std::size_t DataLength() const { return length - 4; }
};

// The segments from the start of image up to the first start of scan (left
// out), in order; those before a segment whose length runs past the end of
// `file` (or that is no segment at all) when there is one. None when the
// file does not start with a start of image.
std::vector<JpegSegment> HeaderSegments(const std::uint8_t* file, std::size_t size);

// Whether `segment` of `file` is an APP1 segment holding an EXIF block
// ("Exif\0" and on).
bool IsExifSegment(const std::uint8_t* file, const JpegSegment& segment);

#endif
