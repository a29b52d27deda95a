// The program's JP2 writer: the samples coded by OpenJPEG as the image
// library's writer codes them, with the colour profile, resolution, XMP
// packet and EXIF block that writer leaves out.
#ifndef ZEM_CLI_JP2_WRITER_H
#define ZEM_CLI_JP2_WRITER_H

#include <FreeImage.h>

#include <string>

// Whether the writer stores `picture`'s kind; false, with `reason` set,
// when it does not.
bool Jp2Takes(FIBITMAP* picture, std::string& reason);

// Whether `picture`'s colour profile can go with it: one that says its
// own size and signature, of grey for a grey picture and of RGB for the
// others. True for a picture without one.
bool Jp2TakesProfile(FIBITMAP* picture);

// Writes `picture` as a JP2 file at `ratio`:1 (1: lossless), coded on
// `threads` threads (the same bytes for any count): the bytes of the
// library's writer, but for a channel definition box that marks an alpha
// channel as one, and the colour profile (in place of the enumerated
// colour space), the resolution (dots a metre, as the picture holds it),
// the raw EXIF block and the XMP packet, each where the picture has one.
// False, with `reason` set (or empty when the output itself failed), on
// failure.
bool WriteJp2(FIBITMAP* picture, int ratio, int threads, FreeImageIO* io, fi_handle handle, std::string& reason);

#endif
