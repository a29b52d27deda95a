#include "jp2/jp2_boxes.h"

#include <cstring>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The uuids that name the boxes of an EXIF block and of an XMP packet.
const std::uint8_t kExifUuid[16] = {'J', 'p', 'g', 'T', 'i', 'f', 'f', 'E', 'x', 'i', 'f', '-', '>', 'J', 'P', '2'};
const std::uint8_t kXmpUuid[16] = {0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8,
                                   0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC};

std::uint32_t BigEnd32(const std::uint8_t* bytes) {
  return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

void PutBigEnd(Bytes& out, std::uint32_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

// A box of `type` holding `body`.
void PutBox(Bytes& out, const char* type, const Bytes& body) {
  PutBigEnd(out, std::uint32_t(8 + body.size()), 4);
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
}

struct Box {
  std::string type;
  std::size_t start = 0, body = 0, end = 0;  // offsets in the file
};

// The boxes that follow one another from `at` to `end`: 4-byte lengths
// (EncodeJp2 writes no others), the last possibly 0, to the end.
bool BoxesIn(const Bytes& file, std::size_t at, std::size_t end, std::vector<Box>& boxes) {
  while (at < end) {
    if (end - at < 8) return false;
    std::size_t length = BigEnd32(file.data() + at);
    if (length == 0) length = end - at;
    if (length < 8 || length > end - at) return false;
    boxes.push_back({std::string(reinterpret_cast<const char*>(file.data() + at + 4), 4), at, at + 8, at + length});
    at += length;
  }
  return true;
}

// The colour box of an ICC profile: method 2, precedence and approximation 0.
Bytes ProfileColour(const Bytes& profile) {
  Bytes body = {2, 0, 0};
  body.insert(body.end(), profile.begin(), profile.end());
  return body;
}

// The channel definitions of red, green, blue and alpha: each channel's
// number, its type (0 a colour, 1 opacity) and the colour it is (alpha:
// 0, the whole picture's).
Bytes AlphaChannels() {
  Bytes body;
  PutBigEnd(body, 4, 2);
  for (std::uint32_t channel = 0; channel < 4; ++channel) {
    PutBigEnd(body, channel, 2);
    PutBigEnd(body, channel == 3 ? 1 : 0, 2);
    PutBigEnd(body, channel == 3 ? 0 : channel + 1, 2);
  }
  return body;
}

// One resolution as the resolution box stores it, in grid points a metre:
// a 16-bit numerator over a denominator of 1, times a power of ten.
struct Resolution {
  std::uint32_t numerator;
  int exponent;
};

Resolution ResolutionOf(std::uint32_t dotsPerMetre) {
  Resolution resolution{dotsPerMetre, 0};
  while (resolution.numerator > 0xFFFF) {
    resolution.numerator = (resolution.numerator + 5) / 10;
    ++resolution.exponent;
  }
  return resolution;
}

// The resolution box holding the default display resolution: vertical
// first, numerator and denominator, then the two exponents.
Bytes ResolutionBox(std::uint32_t x, std::uint32_t y) {
  const Resolution across = ResolutionOf(x), down = ResolutionOf(y);
  Bytes display;
  PutBigEnd(display, down.numerator, 2);
  PutBigEnd(display, 1, 2);
  PutBigEnd(display, across.numerator, 2);
  PutBigEnd(display, 1, 2);
  display.push_back(std::uint8_t(down.exponent));
  display.push_back(std::uint8_t(across.exponent));
  Bytes box;
  PutBox(box, "resd", display);
  return box;
}

Bytes UuidBody(const std::uint8_t (&uuid)[16], const std::uint8_t* data, std::size_t size) {
  Bytes body(16 + size);
  std::memcpy(body.data(), uuid, 16);
  std::memcpy(body.data() + 16, data, size);
  return body;
}

// The JP2 header with the description's profile and resolution.
bool PutHeader(const Bytes& file, const Box& header, const Jp2Description& description, Bytes& out) {
  std::vector<Box> inside;
  if (!BoxesIn(file, header.body, header.end, inside) || inside.empty() || inside[0].type != "ihdr") return false;
  Bytes body;
  bool coloured = false;
  for (const Box& box : inside) {
    if (box.type == "colr") coloured = true;
    if (box.type == "colr" && !description.profile.empty()) {
      PutBox(body, "colr", ProfileColour(description.profile));
    } else {
      body.insert(body.end(), file.begin() + long(box.start), file.begin() + long(box.end));
    }
  }
  if (description.alpha) PutBox(body, "cdef", AlphaChannels());
  if (description.dotsPerMetreX > 0 && description.dotsPerMetreY > 0) {
    PutBox(body, "res ", ResolutionBox(description.dotsPerMetreX, description.dotsPerMetreY));
  }
  PutBox(out, "jp2h", body);
  return coloured;
}

}  // namespace

bool Jp2FrontBoxes(const std::vector<std::uint8_t>& file, const Jp2Description& description,
                   std::vector<std::uint8_t>& front, std::size_t& codestream, std::string& reason) {
  std::vector<Box> boxes;
  front.clear();
  bool headed = false;
  if (BoxesIn(file, 0, file.size(), boxes)) {
    for (const Box& box : boxes) {
      if (box.type == "jp2c") {
        if (!headed) break;
        if (!description.exif.empty())
          PutBox(front, "uuid", UuidBody(kExifUuid, description.exif.data(), description.exif.size()));
        if (!description.xmp.empty()) {
          const auto* xmp = reinterpret_cast<const std::uint8_t*>(description.xmp.data());
          PutBox(front, "uuid", UuidBody(kXmpUuid, xmp, description.xmp.size()));
        }
        codestream = box.start;
        return true;
      }
      if (box.type == "jp2h") {
        headed = PutHeader(file, box, description, front);
        if (!headed) break;
      } else {
        front.insert(front.end(), file.begin() + long(box.start), file.begin() + long(box.end));
      }
    }
  }
  reason = "OpenJPEG's JP2 file is not laid out as expected";
  return false;
}
