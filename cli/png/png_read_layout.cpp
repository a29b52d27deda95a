/*
 * Chooses the libpng transforms that turn a PNG's stored rows into FreeImage's, and records the
 * type and depth that result. SetPngReadLayout reads the header's depth, colour type and
 * transparency, then hands over to one helper for grey, palette or colour. The recorded layout
 * must match the transforms set beside it, since the caller sizes its picture by it.
 */
#include "png/png_read_layout.h"

namespace {

// The display gamma the library corrects a stored gamma to.
const double kScreenGamma = 2.2;

bool SetGrey(png_structp png, int depth, bool keyed, PngReadLayout& layout) {
  if (depth == 16) {
    // PNG stores 16-bit samples high byte first; the swap makes them little-endian.
    png_set_swap(png);
    if (!keyed) {
      layout = {FIT_UINT16, 16};
      return true;
    }
    png_set_gray_to_rgb(png);
    png_set_tRNS_to_alpha(png);
    layout = {FIT_RGBA16, 64};
    return true;
  }
  // This scales the samples as it widens them: a 2-bit 3 becomes 255. The colour key is not turned
  // into alpha here, so the picture keeps one channel.
  if (depth == 2 || (keyed && depth < 8)) {
    png_set_expand_gray_1_2_4_to_8(png);
    depth = 8;
  }
  layout = {FIT_BITMAP, unsigned(depth)};
  return true;
}

bool SetPalette(png_structp png, int depth, bool table, PngReadLayout& layout) {
  // Packing only spreads the indices over whole bytes. They must keep their values, as they point
  // into the palette.
  if (depth == 2 || (table && depth < 8)) {
    png_set_packing(png);
    depth = 8;
  }
  layout = {FIT_BITMAP, unsigned(depth)};
  return true;
}

bool SetColour(png_structp png, int depth, bool alpha, bool swapRedBlue, PngReadLayout& layout) {
  if (depth == 16) {
    png_set_swap(png);
    layout = {alpha ? FIT_RGBA16 : FIT_RGB16, alpha ? 64u : 48u};
  } else {
    if (!swapRedBlue) png_set_bgr(png);
    layout = {FIT_BITMAP, alpha ? 32u : 24u, swapRedBlue};
  }
  return true;
}

}  // namespace

bool SetPngReadLayout(png_structp png, png_infop info, bool swapRedBlue, PngReadLayout& layout) {
  const int depth = png_get_bit_depth(png, info);
  const int colour = png_get_color_type(png, info);
  const bool keyed = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  double gamma = 0;
  // Palette pictures are left out, so their colours get no gamma correction here.
  if (colour != PNG_COLOR_TYPE_PALETTE && png_get_gAMA(png, info, &gamma) && gamma > 0)
    png_set_gamma(png, kScreenGamma, gamma);
  switch (colour) {
    case PNG_COLOR_TYPE_GRAY:
      return SetGrey(png, depth, keyed, layout);
    case PNG_COLOR_TYPE_PALETTE:
      return SetPalette(png, depth, keyed, layout);
    case PNG_COLOR_TYPE_RGB:
      // The key becomes an alpha channel, which is why `keyed` is then passed as `alpha`: 8-bit
      // RGB with a key yields 32 bits a pixel, not 24.
      if (keyed) png_set_tRNS_to_alpha(png);
      return SetColour(png, depth, keyed, swapRedBlue, layout);
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      png_set_gray_to_rgb(png);
      return SetColour(png, depth, true, swapRedBlue, layout);
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return SetColour(png, depth, true, swapRedBlue, layout);
    default:
      return false;
  }
}
