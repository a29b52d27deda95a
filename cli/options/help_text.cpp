#include "options/help_text.h"

#include "zem_rotate.h"

#define ZEM_USAGE "Usage : zem_rot <input file name> <angle in degrees (dot - decimal separator)>\n"

const char kUsage[] = ZEM_USAGE;

namespace {

const char kHelpBefore[] =
    ZEM_USAGE
    "        zem_rot [options] <input file name> <angle in degrees> [options]\n"
    "\n"
    "Turns the picture by the angle, counter-clockwise as displayed for a positive\n"
    "angle, clockwise for a negative one, and writes rotated.tif in the current\n"
    "folder. An angle of 0 (or 360) gives the picture back unchanged. An input of -\n"
    "reads the picture from standard input.\n"
    "\n"
    "Nothing of the picture is lost: its colour profile and metadata (in a TIFF,\n"
    "the camera's EXIF tags too) are kept, a camera's or a TIFF's orientation is\n"
    "applied first (the result says 1), the resolution follows the picture onto its\n"
    "side, every page of a TIFF and every frame of an animated GIF is turned, and\n"
    "4- and 16-bit bitmaps are widened to 8 and 24 bits. A picture the decoder gave\n"
    "despite damage is turned with a warning.\n"
    "\n"
    "Options may come before, between or after the input and the angle; -- ends\n"
    "them (zem_rot -o out.png -- -scan.png 30). Exactly two arguments whose second\n"
    "is a number are always the input and the angle, so zem_rot -scan.png 30 turns\n"
    "the file -scan.png. A long option may be cut short while it names one option.\n"
    "  -o, --output=FILE        write FILE instead of rotated.tif, in the format its\n"
    "                           name says (.tif, .png, .jpg, .bmp, .webp ...);\n"
    "                           - writes a TIFF to standard output, and every\n"
    "                           message goes to standard error\n"
    "  -b, --background=COLOUR  the corners' colour: a CSS colour name (red, teal,\n"
    "                           rebeccapurple ...), #rgb, #rgba, #rrggbb, #rrggbbaa,\n"
    "                           rgb(r,g,b) or rgba(r,g,b,a) with r, g, b from 0 to\n"
    "                           255 and a from 0 (transparent) to 1 (opaque), or\n"
    "                           none or transparent; an opaque one also flattens\n"
    "                           transparency for formats without it\n"
    "  -q, --quality=N          JPEG, WebP and JPEG 2000 quality, 1 to 100; by\n"
    "                           default a JPEG input's own, else 90\n"
    "      --full-colour        turn palette and 1-bit pictures as blended colour\n"
    "      --compression=NAME   a TIFF's compression: lzw, deflate, zstd, none or g4\n"
    "                           (1-bit only); LZW by default, G4 for 1-bit pictures\n";

const char kHelpAfter[] =
    "      --threads=N          use N threads (default: every core, or\n"
    "                           ZEM_ROT_THREADS); the result is the same for any N\n"
    "      --find-skew          zem_rot --find-skew FILE: print the angle that\n"
    "                           straightens each page's lines of text (degrees,\n"
    "                           the angle to give zem_rot, -45 to 45, four\n"
    "                           decimals) and write nothing; status 1 with a line\n"
    "                           for a page without lines (blank, or a photo)\n"
    "      --deskew             zem_rot --deskew FILE [ANGLE]: turn each page by\n"
    "                           its own skew, then by ANGLE if given\n"
    "      --crop=largest|same  keep the largest rectangle that holds no corner\n"
    "                           (largest), or the input's own size (same), centred\n"
    "      --quiet              print nothing on standard output on success (the\n"
    "                           image library's messages go to standard error)\n"
    "      --progress           show how far loading, turning and writing have\n"
    "                           come, on standard error\n"
    "  -h, --help               show this help\n"
    "      --version            show the version\n"
    "\n"
    "Exit status: 0 the picture was written; 1 the input could not be read or\n"
    "turned, or the output could not be written; 255 wrong arguments, or an angle\n"
    "that is not a usable number.\n";

}  // namespace

std::string FilterNames() {
  std::string names;
  const int count = ZEM_FilterCount();
  for (int k = 0; k < count; ++k) {
    names += k == 0 ? "" : k + 1 == count ? " or " : ", ";
    names += ZEM_FilterName(ZEM_Filter(k));
  }
  return names;
}

std::string HelpText() {
  const std::string byDefault = ZEM_FilterName(ZEM_RotateOptions{}.filter);
  return kHelpBefore + std::string(
      "      --filter=NAME        how the shears resample grey and colour pictures,\n"
      "                           one of ") + FilterNames() + ":\n"
      "                           " + byDefault + " (the default) blends two neighbours; a\n"
      "                           turn with any other is centred exactly\n" + kHelpAfter;
}
