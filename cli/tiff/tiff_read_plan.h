// Which TIFF pages the program decodes itself, and how their samples go
// into the picture: the kinds whose picture it gives exactly as the image
// library's reader would, each told from the page's tags alone.
#ifndef ZEM_CLI_TIFF_READ_PLAN_H
#define ZEM_CLI_TIFF_READ_PLAN_H

#include <FreeImage.h>
#include <tiffio.h>

#include <cstdint>

// How a row of samples, as the codec gives them, becomes a row of the
// picture.
enum class SampleOrder {
  kAsStored,     // byte for byte
  kSwapRedBlue,  // 8-bit red, green, blue (and alpha) as the library's blue, green, red (and alpha)
};

struct TiffReadPlan {
  FREE_IMAGE_TYPE type = FIT_UNKNOWN;
  unsigned bpp = 0;  // of the picture
  std::uint32_t width = 0, height = 0;
  unsigned samples = 0;      // per pixel
  unsigned sampleBytes = 0;  // 0 for samples of 1 or 4 bits
  unsigned pixelBits = 0;    // of a pixel in one plane's row
  bool planes = false;       // each sample in a plane of its own
  bool ycbcrAsRgb = false;   // JPEG-coded YCbCr, decoded to RGB by the codec
  bool clearFirst = false;   // the codec sets only some bits of the rows (CCITT): decoded into zeros
  SampleOrder order = SampleOrder::kAsStored;
  bool tiled = false;
  std::uint32_t bandRows = 0;    // rows of a strip, or of a tile
  std::uint32_t tileWidth = 0;   // of a tiled page
  std::uint64_t rowBytes = 0;    // of one row of one plane (of all samples when not in planes)
  std::uint64_t blockBytes = 0;  // of one strip or tile as the codec decodes it
};

// The plan for the page `tiff` stands at; false when it is not of a kind
// the program decodes itself (the library's reader then reads it): no
// SamplesPerPixel or Photometric tag, a colour space, compression, depth
// or sample format outside those listed in the .cpp, or strips or tiles
// out of proportion to the picture.
bool PlanTiffRead(TIFF* tiff, TiffReadPlan& plan);

// Asks a handle at the page (another thread's own) to decode it as `plan`
// says: JPEG's YCbCr as RGB. PlanTiffRead does it to its own.
void PrepareForPlan(TIFF* tiff, const TiffReadPlan& plan);

#endif
