/*
 * Decides how a FreeImage picture is stored in a PNG and produces its rows in that form.
 * PngLayoutOf comes first and fills the layout; PngRow then relies on that layout for the same
 * picture, writing rowBytes bytes a call. 16-bit samples are put high byte first, packed rows are
 * copied whole, and 8-bit colour is reordered pixel by pixel.
 */
#include "png/png_layout.h"

#include <png.h>

#include <cstring>

namespace {

// A transparency table rules grey out, because its entries belong to palette indices and the
// picture must then keep its palette.
bool GreyWithoutTable(FIBITMAP* picture) {
  const FREE_IMAGE_COLOR_TYPE colour = FreeImage_GetColorType(picture);
  return (colour == FIC_MINISBLACK || colour == FIC_MINISWHITE) && FreeImage_GetTransparencyCount(picture) == 0;
}

// Needs layout.width set beforehand. A 1-bit row 10 pixels wide takes (10 + 7) / 8 = 2 bytes with
// a filter step of 1; 16-bit RGB of that width takes 60 bytes with a step of 6.
void Set(PngLayout& layout, int colourType, int bitDepth, int channels) {
  layout.colourType = colourType;
  layout.bitDepth = bitDepth;
  layout.channels = channels;
  const std::size_t bits = std::size_t(bitDepth) * unsigned(channels);
  layout.rowBytes = (bits * layout.width + 7) / 8;
  layout.pixelBytes = bits < 8 ? 1 : bits / 8;
}

// Shifting gives big-endian output whatever the machine's own byte order.
void Put16(std::uint8_t* out, WORD sample) {
  out[0] = std::uint8_t(sample >> 8);
  out[1] = std::uint8_t(sample);
}

}  // namespace

bool PngLayoutOf(FIBITMAP* picture, PngLayout& layout, std::string& reason) {
  layout = PngLayout{};
  layout.width = FreeImage_GetWidth(picture);
  layout.height = FreeImage_GetHeight(picture);
  const unsigned bpp = FreeImage_GetBPP(picture);
  switch (FreeImage_GetImageType(picture)) {
    case FIT_BITMAP:
      if (bpp == 1 || bpp == 4 || bpp == 8) {
        layout.palette = !GreyWithoutTable(picture);
        layout.inverted = !layout.palette && FreeImage_GetColorType(picture) == FIC_MINISWHITE;
        Set(layout, layout.palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY, int(bpp), 1);
        return true;
      }
      if (bpp == 24) Set(layout, PNG_COLOR_TYPE_RGB, 8, 3);
      // As the library writes them, a 32-bit picture whose alpha is all
      // opaque is RGB.
      if (bpp == 32 && FreeImage_GetColorType(picture) == FIC_RGB) Set(layout, PNG_COLOR_TYPE_RGB, 8, 3);
      // The reset layout starts with 1 channel, so 3 here means the line above has already chosen
      // RGB.
      if (bpp == 32 && layout.channels != 3) Set(layout, PNG_COLOR_TYPE_RGB_ALPHA, 8, 4);
      if (bpp == 24 || bpp == 32) return true;
      break;
    case FIT_UINT16: Set(layout, PNG_COLOR_TYPE_GRAY, 16, 1); return true;
    case FIT_RGB16: Set(layout, PNG_COLOR_TYPE_RGB, 16, 3); return true;
    case FIT_RGBA16: Set(layout, PNG_COLOR_TYPE_RGB_ALPHA, 16, 4); return true;
    default: break;
  }
  // Bitmaps of other depths, such as 16 bits, also end here, with only the width and height filled
  // in.
  reason = "PNG cannot store a picture of this kind";
  return false;
}

void PngRow(FIBITMAP* picture, const PngLayout& layout, std::uint32_t top, std::uint8_t* out) {
  const BYTE* row = FreeImage_GetScanLine(picture, int(layout.height - 1 - top));
  const std::uint32_t width = layout.width;
  switch (FreeImage_GetImageType(picture)) {
    case FIT_UINT16: {
      const WORD* samples = reinterpret_cast<const WORD*>(row);
      for (std::uint32_t x = 0; x < width; ++x) Put16(out + 2 * x, samples[x]);
      return;
    }
    case FIT_RGB16: {
      const FIRGB16* pixels = reinterpret_cast<const FIRGB16*>(row);
      for (std::uint32_t x = 0; x < width; ++x) {
        Put16(out + 6 * x, pixels[x].red);
        Put16(out + 6 * x + 2, pixels[x].green);
        Put16(out + 6 * x + 4, pixels[x].blue);
      }
      return;
    }
    case FIT_RGBA16: {
      const FIRGBA16* pixels = reinterpret_cast<const FIRGBA16*>(row);
      for (std::uint32_t x = 0; x < width; ++x) {
        Put16(out + 8 * x, pixels[x].red);
        Put16(out + 8 * x + 2, pixels[x].green);
        Put16(out + 8 * x + 4, pixels[x].blue);
        Put16(out + 8 * x + 6, pixels[x].alpha);
      }
      return;
    }
    default: break;
  }
  if (layout.channels == 1) {  // 1 to 8 bits: packed from the high bit, as stored
    std::memcpy(out, row, layout.rowBytes);
    if (layout.inverted) {
      // In a white-first ramp index 0 is white, but grey level 0 is black; flipping the bits maps
      // one to the other at 1, 4 and 8 bits.
      for (std::size_t i = 0; i < layout.rowBytes; ++i) out[i] = std::uint8_t(~out[i]);
    }
    // Clears the unused low bits of the last byte, so the output does not depend on what the
    // padding held or on the flip above. Ten 1-bit pixels leave a tail of 2, and 0xFF00 >> 2 has
    // the low byte 0xC0, which keeps the top two bits. A product that wraps at 32 bits still has
    // the right remainder modulo 8.
    const unsigned tail = unsigned(layout.width * unsigned(layout.bitDepth) % 8);
    if (tail) out[layout.rowBytes - 1] &= std::uint8_t(0xFF00 >> tail);
    return;
  }
  // The two steps differ for an opaque 32-bit picture stored as RGB: 4 bytes are read for every 3
  // written.
  const unsigned from = FreeImage_GetBPP(picture) / 8, step = unsigned(layout.channels);
  for (std::uint32_t x = 0; x < width; ++x) {
    const BYTE* pixel = row + std::size_t(x) * from;
    std::uint8_t* to = out + std::size_t(x) * step;
    // The FI_RGBA_ constants give each channel's place in the library's pixel, so red comes out
    // first on any platform.
    to[0] = pixel[FI_RGBA_RED];
    to[1] = pixel[FI_RGBA_GREEN];
    to[2] = pixel[FI_RGBA_BLUE];
    if (step == 4) to[3] = pixel[FI_RGBA_ALPHA];
  }
}
