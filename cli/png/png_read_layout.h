// How the image library lays out the picture of a PNG it reads, as libpng
// transforms: which of its types and depths each colour type and bit depth
// becomes, and the transforms that give its rows.
#ifndef ZEM_CLI_PNG_READ_LAYOUT_H
#define ZEM_CLI_PNG_READ_LAYOUT_H

#include <FreeImage.h>
#include <png.h>

struct PngReadLayout {
  FREE_IMAGE_TYPE type = FIT_UNKNOWN;
  unsigned bpp = 0;
  // 8-bit colour rows left red first, for the caller to swap red and blue
  // (only when it asked to).
  bool redFirst = false;
};

// Sets on `png` the transforms that make its rows the library's rows (the
// header read, png_read_update_info not yet called), and the picture's
// type and depth into `layout`. Grey and palette pictures of 1 and 4 bits
// stay packed; of 2 bits, or with a transparency table or colour key,
// they are widened to 8; grey with alpha becomes RGBA; colour comes as
// blue, green, red (and alpha); 16-bit samples in the machine's order; a
// stored gamma other than the display's is applied. With `swapRedBlue`,
// 8-bit colour rows keep red first (layout.redFirst), for the caller to
// swap. False for a kind the library reads otherwise.
bool SetPngReadLayout(png_structp png, png_infop info, bool swapRedBlue, PngReadLayout& layout);

#endif
