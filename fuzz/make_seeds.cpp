// Writes the loader fuzzer's seed pictures: make_seeds <folder>
// Small pictures of several depths in PNG, BMP, TIFF, GIF and JPEG.
#include <FreeImage.h>

#include <string>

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
                        {8, FIF_GIF, "grey.gif"},  {24, FIF_JPEG, "rgb.jpg"}};
  for (const Seed& seed : seeds) {
    FIBITMAP* picture = FreeImage_Allocate(13, 7, seed.bpp, 0, 0, 0);
    if (RGBQUAD* palette = FreeImage_GetPalette(picture)) {
      const unsigned entries = seed.bpp == 1 ? 2 : 256;
      for (unsigned i = 0; i < entries; ++i) {
        const BYTE level = BYTE(i * 255 / (entries - 1));
        palette[i] = {level, level, level, 0};
      }
    }
    for (unsigned y = 0; y < 7; ++y) {
      BYTE* row = FreeImage_GetScanLine(picture, y);
      for (unsigned i = 0; i < FreeImage_GetLine(picture); ++i) row[i] = BYTE(i * 37 + y * 11);
    }
    const bool saved = FreeImage_Save(seed.format, picture, (folder + "/" + seed.name).c_str(), 0);
    FreeImage_Unload(picture);
    if (!saved) return 1;
  }
  return 0;
}
