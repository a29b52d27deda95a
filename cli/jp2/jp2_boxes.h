// The boxes of a JP2 file that OpenJPEG's writer leaves out: the colour
// profile, the resolution, and the XMP packet and EXIF block.
#ifndef ZEM_CLI_JP2_BOXES_H
#define ZEM_CLI_JP2_BOXES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a JP2 file says of its picture beside the samples; an empty field
// is left out.
struct Jp2Description {
  std::vector<std::uint8_t> profile;  // an ICC profile
  std::uint32_t dotsPerMetreX = 0, dotsPerMetreY = 0;
  std::string xmp;                 // an XMP packet
  std::vector<std::uint8_t> exif;  // a TIFF-structured EXIF block, from its byte order on
  bool alpha = false;              // the last of four channels is opacity
};

// The boxes of `file`, a JP2 file as EncodeJp2 writes it, that go before
// its codestream, with `description` added: the profile as the colour box
// (method 2, in place of the enumerated colour space), a channel
// definition box naming an alpha channel, the resolution as a default
// display resolution box, all in the JP2 header; the EXIF block
// and the XMP packet in uuid boxes of their own after it. `codestream` is
// set to where the codestream box starts in `file`: it and what follows it
// are written as they are. False, with `reason` set, when `file` does not
// hold these boxes.
bool Jp2FrontBoxes(const std::vector<std::uint8_t>& file, const Jp2Description& description,
                   std::vector<std::uint8_t>& front, std::size_t& codestream, std::string& reason);

#endif
