// How a picture is stored in a PNG: its colour type, bit depth and the
// bytes of a row, and its rows as PNG lays them out.
#ifndef ZEM_CLI_PNG_LAYOUT_H
#define ZEM_CLI_PNG_LAYOUT_H

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct PngLayout {
  std::uint32_t width = 0, height = 0;
  int colourType = 0;  // PNG_COLOR_TYPE_*
  int bitDepth = 0;    // bits per sample: 1, 4, 8 or 16
  int channels = 1;
  bool palette = false;   // PLTE (and tRNS for a transparency table) written
  bool inverted = false;  // a white-first grey ramp, its indices written as grey levels (every bit flipped)
  std::size_t rowBytes = 0;
  std::size_t pixelBytes = 1;  // the bytes the filters step back by: a pixel's, at least 1
};

// The layout for `picture`: grey for a bitmap of 1 to 8 bits whose palette
// is a grey ramp, black or white first, and which has no transparency
// table (as the image library writes it), a
// palette for other bitmaps of 1 to 8 bits, RGB for 24 bits, RGBA for 32
// (RGB when every alpha is opaque),
// and grey, RGB and RGBA of 16 bits for the 16-bit sample types. False,
// with `reason` set, for any other kind.
bool PngLayoutOf(FIBITMAP* picture, PngLayout& layout, std::string& reason);

// Row `top` (0 at the top) of `picture` as the PNG stores it: samples in
// red, green, blue, alpha order, 16-bit samples big-endian, `layout`'s
// rowBytes bytes.
void PngRow(FIBITMAP* picture, const PngLayout& layout, std::uint32_t top, std::uint8_t* out);

#endif
