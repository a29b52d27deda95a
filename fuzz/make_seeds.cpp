// Writes the loader fuzzer's seed pictures: make_seeds <folder>
// Small pictures of several depths in PNG, BMP, TIFF, GIF and JPEG, and
// pictures that take the job's other ways: a TIFF of two pages, 4- and
// 16-bit bitmaps that are widened, a photo with a camera orientation, and
// TIFFs that the program's own reader decodes in each of its ways (tiles,
// planes, predictors, CCITT and JPEG coding, big-endian, BigTIFF), and
// PNGs that the program's own reader decodes in each of its ways (widened
// low depths, colour keys, 16 bits, grey with alpha, gamma, interlacing).
#include "support/raw_exif.h"

#include <FreeImage.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Makes a 13 x 7 picture of `bpp` bits a pixel, which the caller must unload. The size is odd on
// purpose of no alignment: a 1-bit row needs 13 bits and so ends inside its second byte. Only the
// 16-bit case passes colour masks, to fix its layout as 5-6-5.
FIBITMAP* Picture(unsigned bpp) {
  FIBITMAP* picture = bpp == 16
                          ? FreeImage_Allocate(13, 7, 16, FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK)
                          : FreeImage_Allocate(13, 7, bpp, 0, 0, 0);
  // Only depths up to 8 have a palette, so the shift by `bpp` stays small. The ramp runs from
  // black to white at any depth: entries 0 and 255 for 1 bit, steps of 17 for 4 bits.
  if (RGBQUAD* palette = FreeImage_GetPalette(picture)) {
    const unsigned entries = 1u << bpp;
    for (unsigned i = 0; i < entries; ++i) {
      const BYTE level = BYTE(i * 255 / (entries - 1));
      palette[i] = {level, level, level, 0};
    }
  }
  for (unsigned y = 0; y < 7; ++y) {
    BYTE* row = FreeImage_GetScanLine(picture, y);
    // FreeImage_GetLine counts bytes, not pixels, so one loop serves every depth. Values wrap at
    // 256: i = 7, y = 1 gives 270, stored as 14. In a 32-bit picture the fourth byte of a pixel
    // follows the same pattern, so its alpha varies.
    for (unsigned i = 0; i < FreeImage_GetLine(picture); ++i) row[i] = BYTE(i * 37 + y * 11);
  }
  return picture;
}

// Writes a new two-page TIFF, one page of 24 bits and one of 8, so that the depth changes between
// pages.
bool SaveBook(const std::string& path) {
  FIMULTIBITMAP* book = FreeImage_OpenMultiBitmap(FIF_TIFF, path.c_str(), TRUE, FALSE, FALSE, 0);
  if (!book) return false;
  for (unsigned bpp : {24u, 8u}) {
    FIBITMAP* page = Picture(bpp);
    FreeImage_AppendPage(book, page);
    FreeImage_Unload(page);
  }
  // Closing writes the pages out, so its result is the one that tells whether the file was made.
  return FreeImage_CloseMultiBitmap(book, 0) != 0;
}

// A TIFF written by libtiff: 40 x 24 pixels of `bits` x `samples`, in
// strips of 5 rows or 16 x 16 tiles.
struct TiffSeed {
  const char* name;
  const char* mode;  // "w", "wb" (big-endian), "w8" (BigTIFF)
  // A `predictor` of 0 leaves the tag unset.
  int bits, samples, photometric, format, planar, compression, predictor;
  bool tiled;
};

bool SaveTiff(const std::string& folder, const TiffSeed& seed) {
  TIFF* tiff = TIFFOpen((folder + "/" + seed.name).c_str(), seed.mode);
  if (!tiff) return false;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 40);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 24);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, seed.bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, seed.samples);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, seed.photometric);
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, seed.format);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, seed.planar);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, seed.compression);
  // The predictor tag belongs to the codec, so libtiff accepts it only once the compression is
  // set.
  if (seed.predictor) TIFFSetField(tiff, TIFFTAG_PREDICTOR, seed.predictor);
  // RGB accounts for three samples; the fourth has to be declared as extra, here as alpha that is
  // not premultiplied.
  if (seed.samples == 4) {
    const std::uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &alpha);
  }
  if (seed.tiled) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
  } else {
    // JPEG strips must hold a multiple of 8 rows, giving 3 strips here; the others get 5 strips,
    // the last of 4 rows.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, seed.compression == COMPRESSION_JPEG ? 8 : 5);
  }
  const bool tiles = seed.tiled;
  // libtiff works these sizes out from the tags, so all of them must be set by now. An 8-bit RGB
  // tile takes 16 x 16 x 3 = 768 bytes, and 3 x 2 tiles cover the picture. With separate planes
  // the count includes the blocks of every plane.
  const tmsize_t bytes = tiles ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
  const std::uint32_t blocks = tiles ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  std::vector<BYTE> block(std::size_t(bytes > 0 ? bytes : 0));
  bool written = bytes > 0;
  for (std::uint32_t i = 0; written && i < blocks; ++i) {
    // Bytes come in runs of three, shifted by 29 from block to block: k = 10 in block 2 gives 3 +
    // 58 = 61.
    for (std::size_t k = 0; k < block.size(); ++k) block[k] = BYTE(k / 3 + i * 29);
    written = (tiles ? TIFFWriteEncodedTile(tiff, i, block.data(), bytes)
                     : TIFFWriteEncodedStrip(tiff, i, block.data(), bytes)) >= 0;
  }
  TIFFClose(tiff);
  return written;
}

// `keyed` means a tRNS chunk: alpha for the first two entries of a palette, or one transparent
// colour for the other kinds.
struct PngSeed {
  const char* name;
  int depth, colour;
  bool keyed, interlaced, gamma;
};

// A 13 x 7 PNG of `seed`'s kind through libpng: a ramp of bytes, keyed on
// its first sample where asked.
bool SavePng(const std::string& folder, const PngSeed& seed) {
  std::FILE* file = std::fopen((folder + "/" + seed.name).c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no handlers given, libpng reports an error by jumping back here, so this must come before
  // the calls that write.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, 13, 7, seed.depth, seed.colour, seed.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[16];
  png_byte alpha[2] = {0, 128};
  png_color_16 key{};
  if (seed.colour == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < 16; ++i) colours[i] = {png_byte(i * 16), png_byte(255 - i * 16), png_byte(i * 5)};
    png_set_PLTE(png, info, colours, 1 << seed.depth);
    // Entry 0 becomes fully transparent and entry 1 about half; entries past the table stay
    // opaque.
    if (seed.keyed) png_set_tRNS(png, info, alpha, 2, nullptr);
  } else if (seed.keyed) {
    // The key is 0 in every channel. In the 2-bit grey picture the first byte is 0, so its first
    // four pixels match.
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  if (seed.gamma) png_set_gAMA(png, info, 1.0);
  // Writes the chunks that precede the pixels, so palette, transparency and gamma must be set
  // before it.
  png_write_info(png, info);
  const int channels = seed.colour == PNG_COLOR_TYPE_RGB ? 3 : seed.colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
  // Rows are rounded up to whole bytes: 13 pixels of 2 bits take 4 bytes, of 16-bit grey with
  // alpha 52.
  std::vector<png_byte> bytes(7 * ((13 * channels * seed.depth + 7) / 8));
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = png_byte(i * 37);
  std::vector<png_bytep> rows;
  for (int y = 0; y < 7; ++y) rows.push_back(&bytes[std::size_t(y) * bytes.size() / 7]);
  // Takes whole rows even for an interlaced picture; libpng makes the Adam7 passes itself.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes what is still buffered, so a late write error shows here.
  return std::fclose(file) == 0;
}

}  // namespace

// Stops at the first seed that fails with status 1, leaving the earlier files in place; a wrong
// argument count gives 2.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  struct Seed {
    unsigned bpp;
    FREE_IMAGE_FORMAT format;
    const char* name;
  };
  const Seed seeds[] = {{24, FIF_PNG, "rgb.png"},    {8, FIF_PNG, "grey.png"},    {1, FIF_PNG, "bits.png"},
                        {32, FIF_PNG, "rgba.png"},   {24, FIF_BMP, "rgb.bmp"},    {8, FIF_BMP, "grey.bmp"},
                        {1, FIF_BMP, "bits.bmp"},    {24, FIF_TIFF, "rgb.tif"},   {1, FIF_TIFF, "bits.tif"},
                        {8, FIF_GIF, "grey.gif"},    {24, FIF_JPEG, "rgb.jpg"},   {4, FIF_BMP, "grey4.bmp"},
                        {16, FIF_BMP, "rgb565.bmp"}, {24, FIF_JPEG, "turned.jpg"}};
  for (const Seed& seed : seeds) {
    FIBITMAP* picture = Picture(seed.bpp);
    // 6: turned a quarter turn clockwise.
    if (std::string(seed.name) == "turned.jpg") fixtures::SetRawOrientation(picture, 6);
    const bool saved = FreeImage_Save(seed.format, picture, (folder + "/" + seed.name).c_str(), 0);
    FreeImage_Unload(picture);
    if (!saved) return 1;
  }
  // The fields of a row depend on each other: the floating-point predictor needs IEEE samples, and
  // CCITT group 4 coding needs one sample of 1 bit.
  const TiffSeed tiffs[] = {
      {"tiles.tif", "w", 8, 3, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, COMPRESSION_LZW,
       PREDICTOR_HORIZONTAL, true},
      {"planes.tif", "wb", 32, 4, PHOTOMETRIC_RGB, SAMPLEFORMAT_IEEEFP, PLANARCONFIG_SEPARATE, COMPRESSION_LZW,
       PREDICTOR_FLOATINGPOINT, false},
      {"fax.tif", "w", 1, 1, PHOTOMETRIC_MINISWHITE, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, COMPRESSION_CCITTFAX4, 0,
       false},
      {"jpeg.tif", "w", 8, 3, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, COMPRESSION_JPEG, 0, false},
      {"big.tif", "w8", 16, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG,
       COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL, true},
  };
  for (const TiffSeed& seed : tiffs) {
    if (!SaveTiff(folder, seed)) return 1;
  }
  const PngSeed pngs[] = {
      {"keyed-interlaced.png", 8, PNG_COLOR_TYPE_RGB, true, true, false},
      {"grey2-keyed-gamma.png", 2, PNG_COLOR_TYPE_GRAY, true, false, true},
      {"grey-alpha16.png", 16, PNG_COLOR_TYPE_GRAY_ALPHA, false, false, false},
      {"palette4-clear.png", 4, PNG_COLOR_TYPE_PALETTE, true, false, false},
  };
  for (const PngSeed& seed : pngs) {
    if (!SavePng(folder, seed)) return 1;
  }
  return SaveBook(folder + "/pages.tif") ? 0 : 1;
}
