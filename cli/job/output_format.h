// The format the result is written in, and whether it can hold the picture.
#ifndef ZEM_CLI_OUTPUT_FORMAT_H
#define ZEM_CLI_OUTPUT_FORMAT_H

#include <FreeImage.h>

#include <string>

// The format for the output `name`: the row of the format table its
// ending chooses, or the table's standard output format (TIFF). False,
// with `reason` saying what to use instead, when the name maps to no row
// (a format the library only reads, or none) or to one written by nobody.
bool ChooseOutputFormat(const char* name, bool standardOutput, FREE_IMAGE_FORMAT& fif, std::string& reason);

// True when `fif` can store `picture`'s depth and sample type at its size
// once turned by `angle` degrees; otherwise false, with `reason` naming
// the table's suggested formats that can. The format's row must list the
// kind; the program's own writer is asked for its layout, the library's
// writer is asked, and what it wrote read back, with a picture of the same
// kind and palette and of the least size of the turned picture up to 64 x
// 64 pixels.
bool CanStore(FREE_IMAGE_FORMAT fif, FIBITMAP* picture, std::string& reason, double angle = 0);

// Whether `picture` shows anything see-through: a 32-bit bitmap with an
// alpha below 255 somewhere (and not 0 everywhere, an unused fourth byte),
// or a 1-, 4- or 8-bit one whose transparency table makes an entry less
// than opaque.
bool HasTransparency(FIBITMAP* picture);

// Whether what `fif` writes of a picture of `picture`'s kind, turned by
// `angle` degrees, reads back see-through where the picture is: false
// unless the row names the picture's depth for see-through pixels; then
// true for a bitmap the program's own writer writes, and asked of the
// library's writer and reader with a small half-transparent picture of
// the same depth and palette.
bool KeepsTransparency(FREE_IMAGE_FORMAT fif, FIBITMAP* picture, double angle);

// Whether the turned `result` is within the sizes `fif`'s row gives (ICO:
// a square of 16 to 256 pixels; JPEG, WebP, GIF, Targa: their largest
// side); otherwise false, with `reason` saying so and what to use instead.
bool FitsSizeLimits(FREE_IMAGE_FORMAT fif, FIBITMAP* result, std::string& reason);

// The reason given for a see-through picture that `fif` cannot keep.
std::string TransparencyRefusal(FREE_IMAGE_FORMAT fif);

// Whether the PNG writer (libpng, which checks a profile before it stores
// it and fails the whole write otherwise) takes `picture`'s colour profile:
// its header's length is the profile's, it is signed "acsp", its tag table
// fits, and its colour space is grey for a grey picture and RGB otherwise.
// True for a picture without a profile.
bool PngTakesProfile(FIBITMAP* picture);

// The library's save flags for `fif` at `quality` (1 to 100), as its row's
// QualityUse says: the JPEG and WebP quality, or the JPEG 2000
// compression ratio that stands for it (1:1 at 100, doubling every 10
// below, up to 512:1). 0 for other formats.
int SaveFlagsFor(FREE_IMAGE_FORMAT fif, int quality);

// The quality a result is written at: the user's, else the input's own
// (0 when unknown), else 90.
int ChosenQuality(int userQuality, int inputQuality);

#endif
