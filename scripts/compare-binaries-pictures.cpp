// The pictures scripts/compare-binaries.sh turns, and its comparison of two
// results.
//
//   compare-binaries-pictures make DIR   writes the inputs into DIR and lists
//                                        their file names, one a line
//   compare-binaries-pictures same A B   status 0 when the pictures A and B
//                                        (every page) hold the same pixels
//
// TIFF inputs are written with libtiff; the others with the image library.
// Results are read back through the image library and compared page by page:
// type, depth, size, palette, transparency table and every pixel's bytes
// (bits for 1-bit pictures), never the row padding or the file's bytes.
#include "support/raw_exif.h"

#include <FreeImage.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Holds one image and releases it when the scope ends, so the early returns in Make need no
// clean-up of their own. A null image is skipped. Don't copy one: both copies would unload the
// same image.
struct Unload {
  FIBITMAP* image;
  ~Unload() {
    if (image) FreeImage_Unload(image);
  }
};

// The state behind Next, shared by every picture drawn in a run. It must not be zero, since shifts
// and exclusive ors of zero stay zero.
std::uint32_t g_seed = 1;
// A xorshift generator: from the fixed seed 1 the first number is 270369, and each run repeats the
// same sequence. Adding, removing or reordering pictures in Make therefore changes the noise of
// those drawn later.
std::uint32_t Next() {
  g_seed ^= g_seed << 13;
  g_seed ^= g_seed >> 17;
  g_seed ^= g_seed << 5;
  return g_seed;
}

// Samples in one pixel. Palette pictures of 1 or 8 bits count as one sample, the index; 24 bits
// give 3 and 32 bits give 4.
unsigned Channels(FREE_IMAGE_TYPE type, unsigned bpp) {
  switch (type) {
    case FIT_RGB16:
    case FIT_RGBF: return 3;
    case FIT_RGBA16:
    case FIT_RGBAF: return 4;
    case FIT_BITMAP: return bpp >= 24 ? bpp / 8 : 1;
    default: return 1;
  }
}

// A picture of smooth gradients with noise and a few hard edges, so the
// shears blend real neighbours; floats between 0 and 1, integers over
// their whole range.
FIBITMAP* Picture(FREE_IMAGE_TYPE type, unsigned bpp, int width, int height) {
  // The library hands out zeroed pixels, and the 1-bit case below relies on that, since it sets
  // bits and never clears them.
  FIBITMAP* image = FreeImage_AllocateT(type, width, height, int(bpp), 0, 0, 0);
  if (!image) return nullptr;
  const unsigned channels = Channels(type, bpp);
  for (int y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(image, y);
    for (int x = 0; x < width; ++x) {
      for (unsigned c = 0; c < channels; ++c) {
        // Each channel climbs at its own slope and wraps at width + height, so the ramp stays in 0
        // up to but not including 1. In a 61 x 37 picture, x = 10, y = 4, c = 1 gives (20 + 8) %
        // 98 / 98, about 0.29.
        const double ramp = double((x * (c + 1) + y * (3 - c % 3)) % (width + height)) / (width + height);
        // Blocks of 7 x 5 pixels, one diagonal of blocks in every four, whose borders make the
        // hard edges.
        const bool edge = ((x / 7) + (y / 5)) % 4 == 0;
        // At most 999 / 20000, just under 0.05, so ramp * 0.9 + noise stays below 0.95. The
        // integer scalings below need v within 0 to 1, or they would leave their types' ranges.
        const double noise = double(Next() % 1000) / 20000.0;
        double v = edge ? 1.0 - ramp * 0.5 : ramp * 0.9 + noise;
        if (c == 3) v = (x % 11 == 0) ? 0.0 : (y % 3 == 0 ? 1.0 : v);  // alpha: clear, opaque and between
        const std::size_t i = std::size_t(x) * channels + c;
        switch (type) {
          case FIT_BITMAP:
            if (bpp == 1) {
              // Next comes before edge in the test, so the generator advances for every pixel
              // whatever the block. The leftmost pixel is a byte's highest bit: x = 10 sets 0x20
              // in byte 1.
              if (Next() % 3 == 0 || edge) row[x >> 3] |= BYTE(0x80 >> (x & 7));
            } else {
              // For an 8-bit picture this is a palette index, so the colour seen depends on the
              // palette the caller sets afterwards.
              row[i] = BYTE(std::lround(v * 255));
            }
            break;
          case FIT_UINT16:
          case FIT_RGB16:
          case FIT_RGBA16: reinterpret_cast<std::uint16_t*>(row)[i] = std::uint16_t(std::lround(v * 65535)); break;
          // Shifts the range to the signed one: v = 0 gives -32768 and v = 1 gives 32767.
          case FIT_INT16: reinterpret_cast<std::int16_t*>(row)[i] = std::int16_t(std::lround(v * 65535 - 32768)); break;
          case FIT_UINT32:
            // Rounded with llround because long has only 32 bits on some platforms, too few for
            // values up to 4294967295.
            reinterpret_cast<std::uint32_t*>(row)[i] = std::uint32_t(std::llround(v * 4294967295.0));
            break;
          case FIT_INT32:
            reinterpret_cast<std::int32_t*>(row)[i] = std::int32_t(std::llround(v * 4294967295.0 - 2147483648.0));
            break;
          case FIT_FLOAT:
          case FIT_RGBF:
          case FIT_RGBAF: reinterpret_cast<float*>(row)[i] = float(v); break;
          case FIT_DOUBLE: reinterpret_cast<double*>(row)[i] = v; break;
          default: break;
        }
      }
    }
  }
  return image;
}

// Spreads black to white evenly over the palette's entries, or white to black when inverted. An
// inverted 1-bit palette has 255 at index 0 and 0 at index 1. The palette needs at least two
// entries, as the step divides by n - 1.
void GreyPalette(FIBITMAP* image, bool inverted) {
  RGBQUAD* palette = FreeImage_GetPalette(image);
  const unsigned n = FreeImage_GetColorsUsed(image);
  for (unsigned i = 0; i < n; ++i) {
    const BYTE v = BYTE((inverted ? n - 1 - i : i) * 255 / (n - 1));
    palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = v;
  }
}

// Unequal steps per channel, wrapping at 256, give colours that are not greys: entry 10 is red 370
// - 256 = 114, green 145 and blue 90.
void ColourPalette(FIBITMAP* image) {
  RGBQUAD* palette = FreeImage_GetPalette(image);
  const unsigned n = FreeImage_GetColorsUsed(image);
  for (unsigned i = 0; i < n; ++i) {
    palette[i].rgbRed = BYTE(i * 37);
    palette[i].rgbGreen = BYTE(255 - i * 11);
    palette[i].rgbBlue = BYTE(i * 5 + 40);
  }
}

// How a TIFF's pages are coded: by default one uncompressed strip each.
struct Coding {
  int compression = COMPRESSION_NONE;
  // With 0 the predictor tag is not written at all. Other values go with a compression that takes
  // a predictor, here LZW, deflate or Zstandard.
  int predictor = 0;
  unsigned rowsPerStrip = 0;  // 0: the whole page
  unsigned tile = 0;          // tiles of tile x tile pixels instead of strips; 0 for none
  const char* mode = "w";     // "wb": big-endian; "w8": BigTIFF
};

// Writes the page's rows (top row first, `rowBytes` each, in `rows`) as
// tiles.
bool WriteTiles(TIFF* tiff, const std::vector<BYTE>& rows, std::size_t rowBytes, unsigned width, unsigned height,
                unsigned bpp, unsigned tile) {
  // libtiff works these sizes out from the tags of the current page, so WriteTiff must have set
  // width, depth, samples and tile size before this call.
  const std::size_t tileRowBytes = std::size_t(TIFFTileRowSize(tiff));
  std::vector<BYTE> block(std::size_t(TIFFTileSize(tiff)));
  for (unsigned top = 0; top < height; top += tile) {
    for (unsigned left = 0; left < width; left += tile) {
      // A tile is written whole even where it overhangs the page. Without this, the overhang would
      // keep pixels of the tile before it.
      std::fill(block.begin(), block.end(), BYTE(0));
      const std::size_t from = std::size_t(left) * bpp / 8;
      // Cuts the copy at the page's right side. For 130 pixels of 32 bits in tiles of 32, the last
      // tile starts at byte 512 of 520, so 8 bytes are copied instead of 128.
      const std::size_t bytes = std::min(tileRowBytes, rowBytes - from);
      for (unsigned y = top; y < height && y < top + tile; ++y) {
        std::memcpy(block.data() + (y - top) * tileRowBytes, rows.data() + y * rowBytes + from, bytes);
      }
      if (TIFFWriteTile(tiff, block.data(), left, top, 0, 0) < 0) return false;
    }
  }
  return true;
}

// A TIFF of one or more pages through libtiff: contiguous samples, top row
// first, palettes as colour maps, the fourth sample of RGBA pictures as
// unassociated alpha.
bool WriteTiff(const std::string& path, const std::vector<FIBITMAP*>& pages, const Coding& coding = Coding()) {
  TIFF* tiff = TIFFOpen(path.c_str(), coding.mode);
  if (!tiff) return false;
  // Each page sets all its tags first, then writes its pixels, then closes its directory; libtiff
  // needs the layout before it accepts data.
  for (FIBITMAP* image : pages) {
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(image);
    const unsigned bpp = FreeImage_GetBPP(image), width = FreeImage_GetWidth(image),
                   height = FreeImage_GetHeight(image), channels = Channels(type, bpp);
    // 1-bit pictures count as palette pictures too, so their two colours travel in the colour map
    // and a page does not rest on a black-or-white convention.
    const bool palette = type == FIT_BITMAP && bpp <= 8;
    const bool bitmapColour = type == FIT_BITMAP && bpp >= 24;
    unsigned format = SAMPLEFORMAT_UINT;
    if (type == FIT_INT16 || type == FIT_INT32) format = SAMPLEFORMAT_INT;
    if (type == FIT_FLOAT || type == FIT_DOUBLE || type == FIT_RGBF || type == FIT_RGBAF) format = SAMPLEFORMAT_IEEEFP;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    // The library's depth is for the whole pixel and TIFF's is for one sample: 96 bits over 3
    // channels gives 32.
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bpp / channels);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, format);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (coding.tile) {
      TIFFSetField(tiff, TIFFTAG_TILEWIDTH, coding.tile);
      TIFFSetField(tiff, TIFFTAG_TILELENGTH, coding.tile);
    } else {
      TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, coding.rowsPerStrip ? coding.rowsPerStrip : height);
    }
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, coding.compression);
    if (coding.predictor) TIFFSetField(tiff, TIFFTAG_PREDICTOR, coding.predictor);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 palette         ? PHOTOMETRIC_PALETTE
                 : channels >= 3 ? PHOTOMETRIC_RGB
                                 : PHOTOMETRIC_MINISBLACK);
    if (channels == 4) {
      const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
      TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    std::vector<uint16_t> red, green, blue;
    if (palette) {
      const unsigned n = 1u << bpp;
      const RGBQUAD* colours = FreeImage_GetPalette(image);
      for (unsigned i = 0; i < n; ++i) {
        // Colour maps hold 16-bit values; multiplying by 257 repeats the byte, so 255 becomes
        // 65535 and 0 stays 0.
        red.push_back(uint16_t(colours[i].rgbRed * 257));
        green.push_back(uint16_t(colours[i].rgbGreen * 257));
        blue.push_back(uint16_t(colours[i].rgbBlue * 257));
      }
      TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    // TIFF rows end at the next whole byte, while the library pads its rows to 4 bytes: 61 one-bit
    // pixels take 8 bytes here.
    const std::size_t rowBytes = (std::size_t(width) * bpp + 7) / 8;
    std::vector<BYTE> rows(rowBytes * height);
    for (unsigned y = 0; y < height; ++y) {
      BYTE* row = rows.data() + y * rowBytes;
      // The library stores the bottom row first, so TIFF row 0 is read from scan line height - 1.
      // Working on a copy also keeps the swap below, and anything libtiff does to its buffer, away
      // from the picture.
      std::memcpy(row, FreeImage_GetScanLine(image, int(height - 1 - y)), rowBytes);
      if (bitmapColour) {
        // 8-bit colour is stored blue first on little-endian machines and TIFF wants red first.
        // The 16-bit and float colour types are already in red, green, blue order.
        for (unsigned x = 0; x < width; ++x) std::swap(row[x * channels], row[x * channels + 2]);
      }
      // Strips are written row by row as they are prepared; tiles span many rows, so they wait
      // until the whole page is gathered.
      if (!coding.tile && TIFFWriteScanline(tiff, row, y, 0) < 0) {
        TIFFClose(tiff);
        return false;
      }
    }
    if (coding.tile && !WriteTiles(tiff, rows, rowBytes, width, height, bpp, coding.tile)) {
      TIFFClose(tiff);
      return false;
    }
    // Ends this page; tags set after this belong to the next one.
    TIFFWriteDirectory(tiff);
  }
  TIFFClose(tiff);
  return true;
}

struct Input {
  const char* name;
  FREE_IMAGE_TYPE type;
  unsigned bpp;
  int width, height;
};

// Writes every input and prints a name once its file is saved. The first failure returns 1,
// leaving the files and names already put out.
int Make(const std::string& dir) {
  const Input tiffs[] = {
      {"bits1.tif", FIT_BITMAP, 1, 61, 37},        {"bits1-wide.tif", FIT_BITMAP, 1, 700, 130},
      {"grey8.tif", FIT_BITMAP, 8, 45, 29},        {"grey8-big.tif", FIT_BITMAP, 8, 300, 170},
      {"colour8.tif", FIT_BITMAP, 8, 33, 40},      {"rgb24.tif", FIT_BITMAP, 24, 53, 31},
      {"rgb24-big.tif", FIT_BITMAP, 24, 420, 260}, {"rgba32.tif", FIT_BITMAP, 32, 41, 27},
      {"uint16.tif", FIT_UINT16, 16, 39, 26},      {"int16.tif", FIT_INT16, 16, 35, 30},
      {"uint32.tif", FIT_UINT32, 32, 30, 21},      {"int32.tif", FIT_INT32, 32, 28, 33},
      {"float.tif", FIT_FLOAT, 32, 37, 24},        {"double.tif", FIT_DOUBLE, 64, 25, 34},
      {"rgb16.tif", FIT_RGB16, 48, 31, 22},        {"rgba16.tif", FIT_RGBA16, 64, 29, 23},
      {"rgbf.tif", FIT_RGBF, 96, 27, 19},          {"rgbaf.tif", FIT_RGBAF, 128, 26, 31},
  };
  for (const Input& in : tiffs) {
    Unload picture{Picture(in.type, in.bpp, in.width, in.height)};
    if (!picture.image) return 1;
    if (in.bpp == 1) GreyPalette(picture.image, false);
    // The palette is picked by file name, so renaming colour8.tif in the table would turn it grey.
    if (in.bpp == 8)
      std::strcmp(in.name, "colour8.tif") == 0 ? ColourPalette(picture.image) : GreyPalette(picture.image, false);
    if (!WriteTiff(dir + "/" + in.name, {picture.image})) return 1;
    std::printf("%s\n", in.name);
  }

  // Coded TIFFs: compressions, predictors, strips of several rows, tiles,
  // both byte orders, BigTIFF.
  struct CodedInput {
    Input in;
    Coding coding;
  };
  // Each coding reads compression, predictor, rows per strip, tile size, mode. The tile sizes do
  // not divide their pictures' sides, so partly filled tiles at the right and bottom are covered
  // too.
  const CodedInput coded[] = {
      {{"rgb24-lzw-predictor.tif", FIT_BITMAP, 24, 420, 260}, {COMPRESSION_LZW, PREDICTOR_HORIZONTAL, 16, 0, "w"}},
      {{"rgba32-deflate-tiles.tif", FIT_BITMAP, 32, 130, 90},
       {COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL, 0, 32, "w"}},
      {{"float-lzw-predictor.tif", FIT_FLOAT, 32, 137, 84}, {COMPRESSION_LZW, PREDICTOR_FLOATINGPOINT, 8, 0, "w8b"}},
      {{"bits1-g4.tif", FIT_BITMAP, 1, 700, 130}, {COMPRESSION_CCITTFAX4, 0, 16, 0, "w"}},
      {{"rgb16-zstd.tif", FIT_RGB16, 48, 91, 57}, {COMPRESSION_ZSTD, PREDICTOR_HORIZONTAL, 8, 0, "wb"}},
      {{"grey8-packbits-tiles.tif", FIT_BITMAP, 8, 300, 170}, {COMPRESSION_PACKBITS, 0, 0, 64, "w8"}},
  };
  for (const CodedInput& one : coded) {
    Unload picture{Picture(one.in.type, one.in.bpp, one.in.width, one.in.height)};
    if (!picture.image) return 1;
    if (one.in.bpp <= 8) GreyPalette(picture.image, false);
    if (!WriteTiff(dir + "/" + one.in.name, {picture.image}, one.coding)) return 1;
    std::printf("%s\n", one.in.name);
  }

  // Palettes with transparency, which a TIFF cannot hold: PNG.
  {
    Unload eight{Picture(FIT_BITMAP, 8, 43, 28)};
    GreyPalette(eight.image, false);
    BYTE table[256];
    // Entries 0 to 2 are clear, later multiples of 5 are half clear (128), and the others are
    // opaque.
    for (int i = 0; i < 256; ++i) table[i] = BYTE(i < 3 ? 0 : i % 5 == 0 ? 128 : 255);
    FreeImage_SetTransparencyTable(eight.image, table, 256);
    Unload one{Picture(FIT_BITMAP, 1, 50, 33)};
    ColourPalette(one.image);
    BYTE clear[2] = {255, 0};
    FreeImage_SetTransparencyTable(one.image, clear, 2);
    Unload inverted{Picture(FIT_BITMAP, 1, 47, 20)};
    GreyPalette(inverted.image, true);
    Unload grey{Picture(FIT_BITMAP, 8, 48, 37)};
    GreyPalette(grey.image, false);
    // A transparency table that is present but makes nothing transparent, unlike a picture with no
    // table.
    BYTE opaque[256];
    std::memset(opaque, 255, sizeof opaque);
    FreeImage_SetTransparencyTable(grey.image, opaque, 256);
    if (!FreeImage_Save(FIF_PNG, eight.image, (dir + "/palette8-clear.png").c_str(), 0) ||
        !FreeImage_Save(FIF_PNG, one.image, (dir + "/palette1-clear.png").c_str(), 0) ||
        !FreeImage_Save(FIF_PNG, inverted.image, (dir + "/bits1-inverted.png").c_str(), 0) ||
        !FreeImage_Save(FIF_PNG, grey.image, (dir + "/grey8-opaque.png").c_str(), 0))
      return 1;
    std::printf("palette8-clear.png\npalette1-clear.png\nbits1-inverted.png\ngrey8-opaque.png\n");
  }

  // 32 bits opaque (an unused fourth byte) and 24 bits through PNG.
  {
    Unload opaque{Picture(FIT_BITMAP, 32, 44, 26)};
    for (unsigned y = 0; y < FreeImage_GetHeight(opaque.image); ++y) {
      BYTE* row = FreeImage_GetScanLine(opaque.image, int(y));
      // Overwrites the varied alpha that Picture drew, so that every pixel is opaque.
      for (unsigned x = 0; x < FreeImage_GetWidth(opaque.image); ++x) row[x * 4 + 3] = 255;
    }
    if (!FreeImage_Save(FIF_PNG, opaque.image, (dir + "/rgba32-opaque.png").c_str(), 0)) return 1;
    std::printf("rgba32-opaque.png\n");
  }

  // Three pages of different depths and sizes in one TIFF.
  {
    Unload a{Picture(FIT_BITMAP, 24, 40, 25)}, b{Picture(FIT_BITMAP, 8, 31, 44)}, c{Picture(FIT_BITMAP, 1, 57, 19)};
    GreyPalette(b.image, false);
    GreyPalette(c.image, false);
    if (!WriteTiff(dir + "/pages.tif", {a.image, b.image, c.image})) return 1;
    std::printf("pages.tif\n");
  }

  // JPEGs with every EXIF orientation from 2 to 8, of an odd size so that
  // a wrong mirror or turn shows.
  for (int k = 2; k <= 8; ++k) {
    Unload photo{Picture(FIT_BITMAP, 24, 51, 29)};
    // Only the orientation tag differs in kind between these photos; the pixels are drawn upright
    // each time and not turned to match it.
    fixtures::SetRawOrientation(photo.image, k);
    const std::string name = "photo-" + std::to_string(k) + ".jpg";
    if (!FreeImage_Save(FIF_JPEG, photo.image, (dir + "/" + name).c_str(), JPEG_QUALITYSUPERB)) return 1;
    std::printf("%s\n", name.c_str());
  }
  return 0;
}

// The order of the checks matters: types, depths and sizes must agree before a's measures can be
// used to walk b's rows, and table sizes must agree before the tables are compared.
bool SamePage(FIBITMAP* a, FIBITMAP* b, int page) {
  // Returns false so that each check can report and leave in one statement.
  auto differ = [page](const char* what) {
    std::fprintf(stderr, "page %d: %s differ\n", page, what);
    return false;
  };
  if (FreeImage_GetImageType(a) != FreeImage_GetImageType(b)) return differ("types");
  if (FreeImage_GetBPP(a) != FreeImage_GetBPP(b)) return differ("depths");
  if (FreeImage_GetWidth(a) != FreeImage_GetWidth(b) || FreeImage_GetHeight(a) != FreeImage_GetHeight(b))
    return differ("sizes");
  const unsigned colours = FreeImage_GetColorsUsed(a);
  if (colours != FreeImage_GetColorsUsed(b)) return differ("palette sizes");
  // Whole entries are compared, including the fourth, reserved byte. Pictures without a palette
  // skip this, as there is nothing to point at.
  if (colours && std::memcmp(FreeImage_GetPalette(a), FreeImage_GetPalette(b), colours * sizeof(RGBQUAD)) != 0)
    return differ("palettes");
  const unsigned clear = FreeImage_GetTransparencyCount(a);
  if (clear != FreeImage_GetTransparencyCount(b)) return differ("transparency table sizes");
  if (clear && std::memcmp(FreeImage_GetTransparencyTable(a), FreeImage_GetTransparencyTable(b), clear) != 0)
    return differ("transparency tables");
  const unsigned bits = FreeImage_GetWidth(a) * FreeImage_GetBPP(a);
  for (unsigned y = 0; y < FreeImage_GetHeight(a); ++y) {
    const BYTE* ra = FreeImage_GetScanLine(a, int(y));
    const BYTE* rb = FreeImage_GetScanLine(b, int(y));
    if (std::memcmp(ra, rb, bits / 8) != 0) return differ("pixels");
    if (bits % 8) {
      // Keeps only the pixels in a row's last, partly used byte. With 61 bits, 7 bytes are
      // compared whole and the mask for the other 5 bits is 0xF8.
      const BYTE mask = BYTE(0xFF00 >> (bits % 8));
      if ((ra[bits / 8] & mask) != (rb[bits / 8] & mask)) return differ("pixels");
    }
  }
  return true;
}

// Returns 0 for equal and 1 for any difference or a file that cannot be read, with the cause on
// standard error.
int Same(const char* pathA, const char* pathB) {
  const FREE_IMAGE_FORMAT fa = FreeImage_GetFileType(pathA, 0), fb = FreeImage_GetFileType(pathB, 0);
  if (fa == FIF_UNKNOWN || fb == FIF_UNKNOWN) {
    std::fprintf(stderr, "a result does not load\n");
    return 1;
  }
  // Opened read-only, so comparing cannot change the results.
  FIMULTIBITMAP* a = FreeImage_OpenMultiBitmap(fa, pathA, FALSE, TRUE, FALSE, 0);
  FIMULTIBITMAP* b = FreeImage_OpenMultiBitmap(fb, pathB, FALSE, TRUE, FALSE, 0);
  int status = 0;
  if (!a || !b) {
    std::fprintf(stderr, "a result does not open\n");
    status = 1;
  } else if (FreeImage_GetPageCount(a) != FreeImage_GetPageCount(b)) {
    std::fprintf(stderr, "page counts differ: %d and %d\n", FreeImage_GetPageCount(a), FreeImage_GetPageCount(b));
    status = 1;
  } else {
    // Stops after the first page that differs, so at most one difference is reported.
    for (int page = 0; page < FreeImage_GetPageCount(a) && status == 0; ++page) {
      FIBITMAP* pa = FreeImage_LockPage(a, page);
      FIBITMAP* pb = FreeImage_LockPage(b, page);
      if (!pa || !pb || !SamePage(pa, pb, page)) status = 1;
      // Each page that was locked is released, even when its partner failed to lock, and marked as
      // unchanged.
      if (pa) FreeImage_UnlockPage(a, pa, FALSE);
      if (pb) FreeImage_UnlockPage(b, pb, FALSE);
    }
  }
  if (a) FreeImage_CloseMultiBitmap(a, 0);
  if (b) FreeImage_CloseMultiBitmap(b, 0);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  FreeImage_Initialise(FALSE);
  // Stays 2 when the arguments fit neither command. Make and Same return only 0 or 1, so a calling
  // script can tell misuse from a failure or a difference.
  int status = 2;
  if (argc == 3 && std::strcmp(argv[1], "make") == 0) status = Make(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "same") == 0) status = Same(argv[2], argv[3]);
  if (status == 2) std::fprintf(stderr, "usage: %s make DIR | same A B\n", argv[0]);
  FreeImage_DeInitialise();
  return status;
}
