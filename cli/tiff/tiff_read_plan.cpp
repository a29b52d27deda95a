/*
 * Decides from a TIFF directory's tags whether its picture can be read, and works out the picture
 * type, block sizes and conversions for reading it. PlanTiffRead stops with false at the first
 * thing it cannot take: the codec, the sample type, the extra samples, then the strips or tiles,
 * which Layout checks. The plan is filled along the way, so it is complete only when the result is
 * true. PrepareForPlan puts a handle into the state that the plan's sizes were counted for.
 */
#include "tiff/tiff_read_plan.h"

#include <algorithm>
#include <climits>

namespace {

// Far more than any picture that memory could hold, and little enough that
// sums of a few such sizes cannot overflow.
const std::uint64_t kMostPictureBytes = std::uint64_t(1) << 56;

// The codecs read: none, CCITT (bi-level only), LZW, JPEG, deflate,
// PackBits, zstd.
bool Readable(std::uint16_t compression, unsigned bits, unsigned samples) {
  switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_ZSTD:
    case COMPRESSION_JPEG: break;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
      // CCITT codes runs of black and white, so a pixel can be only one bit.
      if (bits != 1 || samples != 1) return false;
      break;
    default: return false;
  }
  // A codec in the list may still be left out of this libtiff build.
  return TIFFIsCODECConfigured(compression) != 0;
}

// The picture the library makes of these samples, or FIT_UNKNOWN.
FREE_IMAGE_TYPE PictureType(unsigned bits, unsigned samples, std::uint16_t format, std::uint16_t photometric,
                            unsigned& bpp, SampleOrder& order) {
  const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
  const bool rgb = photometric == PHOTOMETRIC_RGB;
  const bool unsignedOrNot = format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_INT;
  order = SampleOrder::kAsStored;
  // Counts the whole pixel even when its samples lie in separate planes: 16-bit RGB gives 48. It
  // means nothing when the result is FIT_UNKNOWN.
  bpp = bits * samples;
  if (photometric == PHOTOMETRIC_PALETTE) {
    return samples == 1 && format == SAMPLEFORMAT_UINT && (bits == 1 || bits == 4 || bits == 8) ? FIT_BITMAP
                                                                                                : FIT_UNKNOWN;
  }
  if (bits == 1 || bits == 4) return grey && samples == 1 && format == SAMPLEFORMAT_UINT ? FIT_BITMAP : FIT_UNKNOWN;
  if (bits == 8) {
    // The library has no signed 8-bit picture type, so signed samples share FIT_BITMAP with
    // unsigned ones.
    if (grey && samples == 1 && unsignedOrNot) return FIT_BITMAP;
    if (rgb && (samples == 3 || samples == 4) && unsignedOrNot) {
      // Only 8-bit colour needs the swap; the library keeps its wider colour types in red, green,
      // blue order, as the TIFF does.
      order = SampleOrder::kSwapRedBlue;
      return FIT_BITMAP;
    }
    return FIT_UNKNOWN;
  }
  if (bits == 16) {
    if (grey && samples == 1)
      return format == SAMPLEFORMAT_UINT ? FIT_UINT16 : format == SAMPLEFORMAT_INT ? FIT_INT16 : FIT_UNKNOWN;
    // Grey and its extra sample, 16 bits each, fill one 32-bit pixel, so its value holds both and
    // is not a grey level.
    if (grey && samples == 2 && format == SAMPLEFORMAT_UINT) return FIT_UINT32;
    if (rgb && format == SAMPLEFORMAT_UINT) return samples == 3 ? FIT_RGB16 : samples == 4 ? FIT_RGBA16 : FIT_UNKNOWN;
    return FIT_UNKNOWN;
  }
  if (bits == 32) {
    if (grey && samples == 1) {
      return format == SAMPLEFORMAT_UINT     ? FIT_UINT32
             : format == SAMPLEFORMAT_INT    ? FIT_INT32
             : format == SAMPLEFORMAT_IEEEFP ? FIT_FLOAT
                                             : FIT_UNKNOWN;
    }
    if (rgb && format == SAMPLEFORMAT_IEEEFP) return samples == 3 ? FIT_RGBF : samples == 4 ? FIT_RGBAF : FIT_UNKNOWN;
    return FIT_UNKNOWN;
  }
  if (bits == 64) return grey && samples == 1 && format == SAMPLEFORMAT_IEEEFP ? FIT_DOUBLE : FIT_UNKNOWN;
  return FIT_UNKNOWN;
}

// At most one extra sample, and only where the colours leave room for it.
bool ExtrasFit(TIFF* tiff, unsigned samples, std::uint16_t photometric) {
  std::uint16_t count = 0;
  std::uint16_t* kinds = nullptr;
  // Without the tag nothing is claimed, and PictureType's test of the sample count is enough.
  if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0) return true;
  const unsigned colours = photometric == PHOTOMETRIC_RGB ? 3 : 1;
  // RGB with an extra sample must have 4 samples and grey 2; a 3-sample RGB that claims one would
  // have only two colours left.
  return count == 1 && samples == colours + 1;
}

// Strips and tiles hold their rows in a sound proportion to the picture, so
// that no hostile tag makes a decoding buffer far larger than the picture.
bool Layout(TIFF* tiff, TiffReadPlan& plan) {
  // Needs the plan's size, samples and planes already set, and the JPEG colour mode too, since
  // libtiff's row size depends on it. With separate planes this is the row of one plane.
  const std::uint64_t rowBytes = TIFFScanlineSize64(tiff);
  if (rowBytes == 0) return false;
  plan.rowBytes = rowBytes;
  plan.tiled = TIFFIsTiled(tiff) != 0;
  const std::uint64_t planes = plan.planes ? plan.samples : 1;
  // Divides instead of multiplying so that the test itself cannot overflow; the height is not 0
  // here, as PlanTiffRead has checked. The product on the next line then stays within
  // kMostPictureBytes.
  if (rowBytes > kMostPictureBytes / plan.height / planes) return false;
  const std::uint64_t pictureBytes = rowBytes * plan.height * planes;
  if (plan.tiled) {
    std::uint32_t tileWidth = 0, tileHeight = 0;
    if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight) ||
        tileWidth == 0 || tileHeight == 0 || tileWidth % 16 != 0 || tileHeight % 16 != 0) {
      return false;
    }
    plan.tileWidth = tileWidth;
    plan.bandRows = tileHeight;
    plan.blockBytes = TIFFTileSize64(tiff);
    // Rounded up, in 64 bits: a width of 1000 in tiles of 256 needs (1000 + 255) / 256 = 4 across.
    const std::uint64_t across = (plan.width + std::uint64_t(tileWidth) - 1) / tileWidth;
    const std::uint64_t down = (plan.height + std::uint64_t(tileHeight) - 1) / tileHeight;
    // libtiff's own count must agree with this grid, or the plan would not describe the file's
    // blocks.
    if (TIFFNumberOfTiles(tiff) != across * down * planes) return false;
  } else {
    std::uint32_t rows = plan.height;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
    // An absent tag defaults to 2^32 - 1, the whole picture in one strip, which the min brings
    // down to the height; the max turns a 0 into 1, as the row count is divided by below.
    plan.bandRows = std::max<std::uint32_t>(1, std::min(rows, plan.height));
    plan.blockBytes = rowBytes * plan.bandRows;
    const std::uint64_t down = (plan.height + std::uint64_t(plan.bandRows) - 1) / plan.bandRows;
    if (TIFFNumberOfStrips(tiff) != down * planes) return false;
  }
  // The fixed 16 MiB lets a small picture sit in a large tile: 100 by 100 RGB pixels are 30000
  // bytes, and one tile of 256 by 256 is 196608, more than four times that.
  return plan.blockBytes > 0 && plan.blockBytes <= pictureBytes * 4 + (std::uint64_t(16) << 20);
}

}  // namespace

bool PlanTiffRead(TIFF* tiff, TiffReadPlan& plan) {
  plan = TiffReadPlan();
  std::uint16_t samples = 0, photometric = 0, bits = 1, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
  std::uint16_t compression = COMPRESSION_NONE;
  // No fallback is taken for these four tags; an absent one of the next four gets TIFF's default,
  // such as 1 bit a sample.
  if (!TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples) ||
      !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) || !TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &plan.width) ||
      !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &plan.height)) {
    return false;
  }
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  // The library counts pixels in ints.
  if (plan.width == 0 || plan.height == 0 || plan.width > INT_MAX || plan.height > INT_MAX) return false;
  if (!Readable(compression, bits, samples)) return false;
  plan.clearFirst = compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
                    compression == COMPRESSION_CCITTFAX4;
  // JPEG's YCbCr the codec gives as RGB, which is how the library reads it.
  plan.ycbcrAsRgb = compression == COMPRESSION_JPEG && photometric == PHOTOMETRIC_YCBCR && bits == 8 && samples == 3 &&
                    planar == PLANARCONFIG_CONTIG;
  if (plan.ycbcrAsRgb) {
    photometric = PHOTOMETRIC_RGB;
    // Must come before Layout asks for sizes: with subsampled colour, libtiff would otherwise
    // count the packed YCbCr bytes and not 3 bytes a pixel.
    PrepareForPlan(tiff, plan);
  }
  // The YCbCr that was turned to RGB above passes; any other YCbCr stops here, as do palette and
  // white-first JPEGs.
  if (compression == COMPRESSION_JPEG && photometric != PHOTOMETRIC_MINISBLACK && photometric != PHOTOMETRIC_RGB)
    return false;
  plan.type = PictureType(bits, samples, format, photometric, plan.bpp, plan.order);
  if (plan.type == FIT_UNKNOWN || !ExtrasFit(tiff, samples, photometric)) return false;
  plan.samples = samples;
  // 0 marks samples of 1 or 4 bits, which share a byte.
  plan.sampleBytes = bits >= 8 ? bits / 8u : 0;
  plan.planes = planar == PLANARCONFIG_SEPARATE && samples > 1;
  // The bits from one pixel to the next in a decoded row: 24 for interleaved 8-bit RGB, 8 when
  // each colour has its own plane.
  plan.pixelBits = plan.planes ? bits : unsigned(bits) * samples;
  if (plan.planes && TIFFIsTiled(tiff)) return false;  // the library reads no tiled planes
  return Layout(tiff, plan);
}

// The colour mode belongs to the open handle, not to the file, so each handle that decodes by this
// plan needs the call before it asks for sizes or pixels. For other plans it does nothing.
void PrepareForPlan(TIFF* tiff, const TiffReadPlan& plan) {
  if (plan.ycbcrAsRgb) TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
}
