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
  const RunOptions& choices;  // the angle, the corners' colour, the filter, the crop ...
  FREE_IMAGE_FORMAT format;   // of the output, which must be able to store the result
  int threads = 1;            // threads the engine may use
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

// A picture made ready to be turned, with the angle it is turned by and
// the engine's plan for that turn.
struct ReadyPage {
  Image picture;
  double angle = 0;
  ZEM_TurnPlan plan{};
  int orientation = 1;                                            // the EXIF orientation it was shown by
  unsigned storedWidth = 0, storedHeight = 0, storedSamples = 0;  // of the picture as read
  bool upUnsure = false;  // orienting, which way is up was unsure, so the skew alone is turned by
};

// Makes `picture` ready to be turned as the program does, making every
// check that can refuse it before any turn: a 4- or 16-bit bitmap widened
// first (and a palette or 1-bit one made full colour when asked), a camera
// picture shown as its EXIF orientation says it was seen, the angle (when
// straightening, the page's skew plus the angle given, and the quarter
// turn that makes it upright when orienting too), what the output
// format can store (a see-through picture for a format without
// transparency is flattened over an opaque background, or refused; a
// 32-bit picture without transparency loses its unused fourth byte where
// the format takes 24 bits alone), the engine's plan, and the result's
// size against the format's limits. On success `page` holds the picture
// (`picture` is then left empty); false with `reason` set otherwise.
bool PreparePage(Image& picture, const Turn& turn, ReadyPage& page, std::string& reason);

// Turns a page PreparePage made ready, the picture's profile and metadata
// carried to the result, which has no orientation left to apply (its raw
// EXIF block says so too, with the resolutions and pixel dimensions of
// the result, framed as the output format stores it). The result's
// resolution is the picture's, horizontal and vertical exchanged when it
// ends up turned on its side.
// The page's picture is kept by the result when its turn is made as it is
// written (for a TIFF: the page is then left empty). Returns the result,
// with no picture and `reason` set when memory runs out.
TurnedPage TurnReadyPage(ReadyPage& page, const Turn& turn, std::string& reason);

// The engine's finding on `picture` as PreparePage shows it (widened and
// oriented): false with `reason` set when no skew can be found.
bool ReadPage(FIBITMAP* picture, ZEM_PageFinding& finding, std::string& reason);

#endif
