// Writes the loader fuzzer's seed pictures: make_seeds <folder>
// Small pictures of several depths in PNG, BMP, TIFF, GIF and JPEG, and
// pictures that take the job's other ways: a TIFF of two pages, 4- and
// 16-bit bitmaps that are widened, and a photo with a camera orientation.
#include "support/raw_exif.h"

#include <FreeImage.h>

#include <string>
#include <vector>

namespace {

FIBITMAP* Picture(unsigned bpp) {
  FIBITMAP* picture = bpp == 16 ? FreeImage_Allocate(13, 7, 16, FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK)
                                : FreeImage_Allocate(13, 7, bpp, 0, 0, 0);
  if (RGBQUAD* palette = FreeImage_GetPalette(picture)) {
    const unsigned entries = 1u << bpp;
    for (unsigned i = 0; i < entries; ++i) {
      const BYTE level = BYTE(i * 255 / (entries - 1));
      palette[i] = {level, level, level, 0};
    }
  }
  for (unsigned y = 0; y < 7; ++y) {
    BYTE* row = FreeImage_GetScanLine(picture, y);
    for (unsigned i = 0; i < FreeImage_GetLine(picture); ++i) row[i] = BYTE(i * 37 + y * 11);
  }
  return picture;
}

bool SaveBook(const std::string& path) {
  FIMULTIBITMAP* book = FreeImage_OpenMultiBitmap(FIF_TIFF, path.c_str(), TRUE, FALSE, FALSE, 0);
  if (!book) return false;
  for (unsigned bpp : {24u, 8u}) {
    FIBITMAP* page = Picture(bpp);
    FreeImage_AppendPage(book, page);
    FreeImage_Unload(page);
  }
  return FreeImage_CloseMultiBitmap(book, 0) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  struct Seed {
    unsigned bpp;
    FREE_IMAGE_FORMAT format;
    const char* name;
  };
  const Seed seeds[] = {{24, FIF_PNG, "rgb.png"},  {8, FIF_PNG, "grey.png"}, {1, FIF_PNG, "bits.png"},
                        {32, FIF_PNG, "rgba.png"}, {24, FIF_BMP, "rgb.bmp"},  {8, FIF_BMP, "grey.bmp"},
                        {1, FIF_BMP, "bits.bmp"},  {24, FIF_TIFF, "rgb.tif"}, {1, FIF_TIFF, "bits.tif"},
                        {8, FIF_GIF, "grey.gif"},  {24, FIF_JPEG, "rgb.jpg"}, {4, FIF_BMP, "grey4.bmp"},
                        {16, FIF_BMP, "rgb565.bmp"}, {24, FIF_JPEG, "turned.jpg"}};
  for (const Seed& seed : seeds) {
    FIBITMAP* picture = Picture(seed.bpp);
    // 6: turned a quarter turn clockwise.
    if (std::string(seed.name) == "turned.jpg") fixtures::SetRawOrientation(picture, 6);
    const bool saved = FreeImage_Save(seed.format, picture, (folder + "/" + seed.name).c_str(), 0);
    FreeImage_Unload(picture);
    if (!saved) return 1;
  }
  return SaveBook(folder + "/pages.tif") ? 0 : 1;
}
