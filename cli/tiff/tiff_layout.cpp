/*
 * Turns a picture's type and the compression asked for into the tags, strip sizes and row
 * conversion of a TIFF page. LayoutOf fills one TiffLayout in steps that build on each other: the
 * samples, then the compression, which depends on their depth, then the strips, which depend on
 * the bytes of a row. CopyTiffRow reads the flags set there to convert each row, so it needs the
 * layout made for that same picture.
 */
#include "tiff/tiff_layout.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>

namespace {

bool IsGrey(const RGBQUAD& entry, int level) {
  return entry.rgbRed == level && entry.rgbGreen == level && entry.rgbBlue == level;
}

// Black first, white first, or neither: a two-colour palette that is
// plain black and white needs no ColorMap.
std::uint16_t OneBitPhotometric(FIBITMAP* picture) {
  const RGBQUAD* palette = FreeImage_GetPalette(picture);
  if (IsGrey(palette[0], 0) && IsGrey(palette[1], 255)) return PHOTOMETRIC_MINISBLACK;
  if (IsGrey(palette[0], 255) && IsGrey(palette[1], 0)) return PHOTOMETRIC_MINISWHITE;
  return PHOTOMETRIC_PALETTE;
}

// The library calls an 8-bit picture grey only when its palette is a plain ramp, up or down; other
// palettes take the default and need a ColorMap.
std::uint16_t EightBitPhotometric(FIBITMAP* picture) {
  switch (FreeImage_GetColorType(picture)) {
    case FIC_MINISBLACK: return PHOTOMETRIC_MINISBLACK;
    case FIC_MINISWHITE: return PHOTOMETRIC_MINISWHITE;
    default: return PHOTOMETRIC_PALETTE;
  }
}

// Leaves the row conversion flags as LayoutOf's reset made them, false, for the caller to raise
// where its rows need more than a copy.
void SetSamples(TiffLayout& layout, std::uint16_t photometric, std::uint16_t bits, std::uint16_t samples,
                std::uint16_t format, bool alpha) {
  layout.photometric = photometric;
  layout.bitsPerSample = bits;
  layout.samplesPerPixel = samples;
  layout.sampleFormat = format;
  layout.alpha = alpha;
}

// The samples of a library bitmap: 1 or 8 bits (with a transparency
// table's alpha beside an 8-bit index or grey), 24-bit RGB, 32-bit RGBA.
bool BitmapSamples(FIBITMAP* picture, TiffLayout& layout) {
  const unsigned bpp = FreeImage_GetBPP(picture);
  switch (bpp) {
    case 1:
      // Readers take no 1-bit alpha: a 1-bit picture with a transparent
      // entry is stored as 8-bit indices of its two colours with alpha.
      if (FreeImage_GetTransparencyCount(picture) > 0) {
        // Two samples a pixel: the index, 0 or 1, then its alpha.
        SetSamples(layout, PHOTOMETRIC_PALETTE, 8, 2, SAMPLEFORMAT_UINT, true);
        layout.alphaFromTable = layout.bitsAsBytes = true;
      } else {
        SetSamples(layout, OneBitPhotometric(picture), 1, 1, SAMPLEFORMAT_UINT, false);
      }
      break;
    case 8: {
      const bool table = FreeImage_GetTransparencyCount(picture) > 0;
      // A grey picture with a transparency table keeps its grey photometric; only the second
      // sample is added.
      SetSamples(layout, EightBitPhotometric(picture), 8, table ? 2 : 1, SAMPLEFORMAT_UINT, table);
      layout.alphaFromTable = table;
      break;
    }
    case 24:
    case 32:
      // bpp / 8 gives 3 samples for 24 bits and 4 for 32, the fourth being alpha.
      SetSamples(layout, PHOTOMETRIC_RGB, 8, bpp / 8, SAMPLEFORMAT_UINT, bpp == 32);
      layout.swapRedBlue = true;
      break;
    default: return false;
  }
  layout.colourMap = layout.photometric == PHOTOMETRIC_PALETTE;
  return true;
}

// Types other than FIT_BITMAP raise no conversion flag, so CopyTiffRow copies their rows byte for
// byte. A complex pixel counts as one sample of 128 bits, its two doubles together.
bool Samples(FIBITMAP* picture, TiffLayout& layout) {
  switch (FreeImage_GetImageType(picture)) {
    case FIT_BITMAP: return BitmapSamples(picture, layout);
    case FIT_UINT16: SetSamples(layout, PHOTOMETRIC_MINISBLACK, 16, 1, SAMPLEFORMAT_UINT, false); return true;
    case FIT_INT16: SetSamples(layout, PHOTOMETRIC_MINISBLACK, 16, 1, SAMPLEFORMAT_INT, false); return true;
    case FIT_UINT32: SetSamples(layout, PHOTOMETRIC_MINISBLACK, 32, 1, SAMPLEFORMAT_UINT, false); return true;
    case FIT_INT32: SetSamples(layout, PHOTOMETRIC_MINISBLACK, 32, 1, SAMPLEFORMAT_INT, false); return true;
    case FIT_FLOAT: SetSamples(layout, PHOTOMETRIC_MINISBLACK, 32, 1, SAMPLEFORMAT_IEEEFP, false); return true;
    case FIT_DOUBLE: SetSamples(layout, PHOTOMETRIC_MINISBLACK, 64, 1, SAMPLEFORMAT_IEEEFP, false); return true;
    case FIT_COMPLEX:
      SetSamples(layout, PHOTOMETRIC_MINISBLACK, 128, 1, SAMPLEFORMAT_COMPLEXIEEEFP, false);
      return true;
    case FIT_RGB16: SetSamples(layout, PHOTOMETRIC_RGB, 16, 3, SAMPLEFORMAT_UINT, false); return true;
    case FIT_RGBA16: SetSamples(layout, PHOTOMETRIC_RGB, 16, 4, SAMPLEFORMAT_UINT, true); return true;
    case FIT_RGBF: SetSamples(layout, PHOTOMETRIC_RGB, 32, 3, SAMPLEFORMAT_IEEEFP, false); return true;
    case FIT_RGBAF: SetSamples(layout, PHOTOMETRIC_RGB, 32, 4, SAMPLEFORMAT_IEEEFP, true); return true;
    default: return false;
  }
}

// The compression asked for, or the default for these samples.
bool ChooseCompression(TiffCompression asked, TiffLayout& layout, std::string& reason) {
  // Taken from the layout, not the picture: a 1-bit picture with a transparent colour has 8-bit
  // samples by now, so the default gives it LZW and G4 is refused.
  const bool oneBit = layout.bitsPerSample == 1;
  const NamedCompression* named = CompressionEntry(asked);
  if (!named) {
    layout.compression = oneBit ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW;
  } else if (named->oneBitOnly && !oneBit) {
    reason = layout.bitsAsBytes ? "G4 compression cannot keep the transparent colour of a 1-bit picture"
                                : "G4 compression codes 1-bit pictures only";
    layout.compressionsInstead = ForAnyDepth;
    return false;
  } else {
    layout.compression = named->code;
  }
  // The default passes through this check too, since a libtiff build may lack its codec.
  if (!TIFFIsCODECConfigured(layout.compression)) {
    reason = "this build of libtiff cannot write that compression";
    layout.compressionsInstead = InEveryBuild;
    return false;
  }
  // Differences from the left neighbour code grey and colour samples
  // smaller; palette indices and floating-point samples gain nothing.
  const bool predicts = layout.compression == COMPRESSION_LZW || layout.compression == COMPRESSION_ADOBE_DEFLATE ||
                        layout.compression == COMPRESSION_ZSTD;
  const bool integerSamples = layout.sampleFormat == SAMPLEFORMAT_UINT || layout.sampleFormat == SAMPLEFORMAT_INT;
  // With the predictor, 8-bit greys 100, 101, 103 are coded as 100, 1, 2.
  layout.predictor = predicts && integerSamples && !oneBit && layout.photometric != PHOTOMETRIC_PALETTE
                         ? PREDICTOR_HORIZONTAL
                         : PREDICTOR_NONE;
  return true;
}

}  // namespace

bool LayoutOf(const OutputPage& page, TiffCompression compression, TiffLayout& layout, std::string& reason) {
  FIBITMAP* picture = page.picture;
  // Clears what an earlier page left in `layout`, as the steps below do not reset every flag
  // themselves.
  layout = TiffLayout{};
  layout.width = page.Width();
  layout.height = page.Height();
  if (!Samples(picture, layout)) {
    reason = "the TIFF writer knows no layout for pictures of this sample type";
    return false;
  }
  if (!ChooseCompression(compression, layout, reason)) return false;
  // Rounded up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes. The product is made
  // in 64 bits so that a wide row does not wrap.
  layout.rowBytes = (std::uint64_t(layout.width) * layout.bitsPerSample * layout.samplesPerPixel + 7) / 8;
  // An RGB row of 4000 pixels is 12000 bytes, so a strip takes 262144 / 12000 = 21 rows. A row
  // longer than kStripBytes still gets a strip of its own.
  const std::uint64_t rows = std::max<std::uint64_t>(1, kStripBytes / std::max<std::uint64_t>(1, layout.rowBytes));
  layout.rowsPerStrip = std::uint32_t(std::min<std::uint64_t>(rows, std::max(1u, layout.height)));
  // Rounded up for a short last strip: 3000 rows at 21 a strip make 143 strips, the last of 18
  // rows.
  layout.strips = (layout.height + layout.rowsPerStrip - 1) / layout.rowsPerStrip;
  // Rounded up so that a run has at least kRunRows rows: at 21 rows a strip, (64 + 20) / 21 = 4
  // strips, or 84 rows.
  layout.stripsPerRun = page.turn ? (kRunRows + layout.rowsPerStrip - 1) / layout.rowsPerStrip : 1;
  return true;
}

void CopyTiffRow(FIBITMAP* picture, const TiffLayout& layout, const BYTE* from, std::uint8_t* to) {
  if (layout.swapRedBlue) {
    const unsigned step = layout.samplesPerPixel;
    for (std::uint32_t x = 0; x < layout.width; ++x, from += step, to += step) {
      to[0] = from[FI_RGBA_RED];
      to[1] = from[FI_RGBA_GREEN];
      to[2] = from[FI_RGBA_BLUE];
      if (step == 4) to[3] = from[FI_RGBA_ALPHA];
    }
  } else if (layout.alphaFromTable) {
    const BYTE* table = FreeImage_GetTransparencyTable(picture);
    const unsigned entries = FreeImage_GetTransparencyCount(picture);
    for (std::uint32_t x = 0; x < layout.width; ++x) {
      // The leftmost pixel is a byte's highest bit: pixel 10 is in byte 1, shifted down by 7 - 2 =
      // 5.
      const BYTE index = layout.bitsAsBytes ? (from[x / 8] >> (7 - x % 8)) & 1 : from[x];
      to[2 * x] = index;
      // The table may be shorter than the palette; an index past its end is opaque.
      to[2 * x + 1] = index < entries ? table[index] : 255;
    }
  } else {
    std::memcpy(to, from, layout.rowBytes);
    // The bits past a 1-bit row's last pixel are the picture's padding:
    // zeros in the file, whatever the picture holds there.
    const unsigned tail = unsigned(layout.width % 8);
    // For a width of 10, tail is 2 and 0xFF00 >> 2 is 0x3FC0, whose low byte 0xC0 keeps the two
    // pixels' bits. With a tail of 0 the last byte is full and must not be masked.
    if (layout.bitsPerSample == 1 && tail) to[layout.rowBytes - 1] &= std::uint8_t(0xFF00 >> tail);
  }
}
