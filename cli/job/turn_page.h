// One picture made ready for the engine and turned.
#ifndef ZEM_CLI_TURN_PAGE_H
#define ZEM_CLI_TURN_PAGE_H

#include "image/image.h"
#include "options/run_options.h"
#include "tiff/output_page.h"

#include <FreeImage.h>

#include <string>
#include <vector>

// How a picture is turned, and what it is written as.
struct Turn {
  const RunOptions& choices; // the angle, the corners' colour, the filter, the crop ...
  FREE_IMAGE_FORMAT format;  // of the output, which must be able to store the result
  int threads = 1;           // threads the engine may use
};

// A turned picture: the whole result or, for a TIFF or a JPEG of 24 bits
// or grey, which are written as they are made, a one-row picture of the result's kind carrying all but its
// pixels, with the turn that makes them and the picture that turn reads.
struct TurnedPage {
  Image picture;
  TurnPlan rows;
  Image source;
  OutputPage Page() const { return rows ? OutputPage(picture.get(), rows.get()) : OutputPage(picture.get()); }
};
using TurnedPages = std::vector<TurnedPage>;

// Turns `picture` as the program does: a 4- or 16-bit bitmap widened first
// (and a palette or 1-bit one made full colour when asked), a camera
// picture shown as its EXIF orientation says it was seen, and the
// picture's profile and metadata carried to the result, which has no
// orientation left to apply (its raw EXIF block says so too). Before it is
// rotated, the picture is checked against what the output format can
// store: a see-through picture for a format without transparency is
// flattened over an opaque background, or refused; a 32-bit picture
// without transparency loses its unused fourth byte where the format takes
// 24 bits alone. The result's resolution is the picture's, horizontal and
// vertical exchanged when it ends up turned on its side. `picture` is only
// read, and kept by the result when its turn is made as it is written (it
// is then left empty). Returns the result, with no picture and `reason`
// set on failure. `turnedBy`, when given, gets the angle the picture was
// turned by (when straightened, the skew plus the angle, and the quarter
// turn that makes it upright when oriented too); `upUnsure`, when given,
// whether that quarter turn was left out for being unsure.
TurnedPage TurnPicture(Image& picture, const Turn& turn, std::string& reason, double* turnedBy = nullptr,
                       bool* upUnsure = nullptr);

// The engine's finding on `picture` as TurnPicture shows it (widened and
// oriented): false with `reason` set when no skew can be found.
bool ReadPage(FIBITMAP* picture, ZEM_PageFinding& finding, std::string& reason);

#endif
