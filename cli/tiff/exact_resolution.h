// The resolution a TIFF page stores, kept beside the picture: the image
// library keeps resolution in whole dots per metre, which turns 300 dots per
// inch into 299.9994 when written back.
#ifndef ZEM_CLI_EXACT_RESOLUTION_H
#define ZEM_CLI_EXACT_RESOLUTION_H

#include <FreeImage.h>

// Dots per inch, horizontal and vertical; 0 where not known.
struct StoredResolution {
  double x = 0, y = 0;
};

// Keeps `stored` with `picture` (as a tag of the library's custom
// metadata, which goes wherever the picture's metadata goes and which no
// writer writes). Nothing when either is 0.
void KeepStoredResolution(FIBITMAP* picture, StoredResolution stored);

// The resolution to write for `picture`, in dots per inch: for each
// direction, a kept one that the picture's dots per metre in that
// direction still round to (either of the two, as a turn may have
// exchanged them), otherwise the dots per metre in inches.
StoredResolution ResolutionToWrite(FIBITMAP* picture);

#endif
