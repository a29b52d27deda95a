/*
 * Splits a FreeImage picture into the separate component planes OpenJPEG codes. Jp2LayoutOf
 * decides the channel count and precision or refuses the picture, and Jp2ImageOf relies on that
 * layout to create the planes and fill them row by row through CopyRow.
 */
#include "jp2/jp2_samples.h"

#include <cstdint>

namespace {

// The offset of each component's sample in a pixel of an 8-bit bitmap, in
// samples, as the library orders its bytes.
const int kBitmapOrder[4] = {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE, FI_RGBA_ALPHA};

// Copies the samples of the row `y` rows from the bottom of `picture` into
// the components' row `top`.
void CopyRow(FIBITMAP* picture, const Jp2Layout& layout, unsigned y, unsigned top, opj_image_t* image) {
  const unsigned width = FreeImage_GetWidth(picture);
  const int channels = layout.components;
  const BYTE* bytes = FreeImage_GetScanLine(picture, int(y));
  const auto* words = reinterpret_cast<const std::uint16_t*>(bytes);
  const bool wide = layout.precision == 16;
  for (int c = 0; c < channels; ++c) {
    OPJ_INT32* out = image->comps[c].data + std::size_t(top) * width;
    // Only 8-bit colour bitmaps follow the platform's byte order; 16-bit samples are stored red
    // first, and grey has just offset 0. Where red is byte 2, the red of pixel 5 in 24 bits is
    // byte 5 x 3 + 2 = 17.
    const int at = wide || channels == 1 ? c : kBitmapOrder[c];
    for (unsigned x = 0; x < width; ++x) {
      const std::size_t sample = std::size_t(x) * unsigned(channels) + unsigned(at);
      out[x] = wide ? OPJ_INT32(words[sample]) : OPJ_INT32(bytes[sample]);
    }
  }
}

}  // namespace

bool Jp2LayoutOf(FIBITMAP* picture, Jp2Layout& layout, std::string& reason) {
  const unsigned bpp = FreeImage_GetBPP(picture);
  switch (FreeImage_GetImageType(picture)) {
    case FIT_BITMAP:
      // Samples are copied without looking at the palette, so an 8-bit index must itself be the
      // grey level.
      if (bpp == 8 && FreeImage_GetColorType(picture) == FIC_MINISBLACK) layout = {1, 8};
      if (bpp == 24 || bpp == 32) layout = {int(bpp / 8), 8};
      break;
    case FIT_UINT16: layout = {1, 16}; break;
    case FIT_RGB16: layout = {3, 16}; break;
    case FIT_RGBA16: layout = {4, 16}; break;
    default: break;
  }
  // Components still at 0 mean that no case matched, so the caller passes a layout in its default
  // state.
  if (layout.components > 0) return true;
  reason = "JPEG 2000 stores grey (8-bit grey levels or 16-bit), RGB and RGBA pictures of 8 or 16 bits a sample alone";
  return false;
}

Jp2Image Jp2ImageOf(FIBITMAP* picture, const Jp2Layout& layout) {
  const unsigned width = FreeImage_GetWidth(picture), height = FreeImage_GetHeight(picture);
  opj_image_cmptparm_t parameters[4] = {};
  for (int c = 0; c < layout.components; ++c) {
    parameters[c].dx = parameters[c].dy = 1;
    parameters[c].w = width;
    parameters[c].h = height;
    parameters[c].prec = OPJ_UINT32(layout.precision);
  }
  Jp2Image image(opj_image_create(OPJ_UINT32(layout.components), parameters,
                                  layout.components >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY));
  if (!image) return image;
  image->x1 = width;
  image->y1 = height;
  // FreeImage keeps the bottom row first: with height 3, component row 0 comes from scanline 2.
  for (unsigned top = 0; top < height; ++top) CopyRow(picture, layout, height - 1 - top, top, image.get());
  return image;
}
