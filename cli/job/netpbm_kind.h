// The kind of picture each Netpbm ending names: .pbm black and white,
// .pgm grey, .ppm colour (and their binary forms).
#ifndef ZEM_CLI_NETPBM_KIND_H
#define ZEM_CLI_NETPBM_KIND_H

#include "image/image.h"

#include <FreeImage.h>

#include <string>

// Whether `picture` is of a kind the Netpbm format `fif` names, or can be
// made one without losing anything: PBM takes black-and-white 1-bit
// pictures; PGM those and grey ones (an 8-bit grey palette, 16-bit grey);
// PPM every picture the library's writer takes. False, with `reason`
// naming the ending that keeps the picture, otherwise; true for any
// format but Netpbm's.
bool FitsNetpbmKind(FREE_IMAGE_FORMAT fif, FIBITMAP* picture, std::string& reason);

// `result`, which fits `fif`'s kind, made a picture of it for the
// library's writer (which chooses the kind from the picture, and stores
// a 1-bit picture's indices as PBM's bits, 1 for black): a 1-bit picture
// whose index 1 is white has its indices flipped for PBM; 1-bit grey
// widened to 8 bits for PGM; 1- and 8-bit pictures made 24-bit colour,
// and 16-bit grey 16-bit colour, for PPM. Null when it is of the kind
// already, or `fif` is not a Netpbm format; memory running out too, which
// the caller tells apart by asking NeedsNetpbmKind.
Image InNetpbmKind(FREE_IMAGE_FORMAT fif, FIBITMAP* result);

// Whether InNetpbmKind makes a new picture of `result` for `fif`.
bool NeedsNetpbmKind(FREE_IMAGE_FORMAT fif, FIBITMAP* result);

#endif
