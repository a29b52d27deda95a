// The program's PNG writer: the header chunks through libpng, the image
// data filtered and deflated on several threads (png_stream.h), through
// the image library's I/O callbacks.
#ifndef ZEM_CLI_PNG_WRITER_H
#define ZEM_CLI_PNG_WRITER_H

#include <FreeImage.h>

#include <functional>
#include <string>

// Whether the writer stores `picture`'s kind; false, with `reason` set,
// when it does not.
bool PngTakes(FIBITMAP* picture, std::string& reason);

// Writes `picture` as a PNG: its palette and transparency table (PLTE,
// tRNS), colour profile (iCCP), resolution as stored (pHYs, dots per
// metre), comments (tEXt), XMP packet (iTXt, XML:com.adobe.xmp) and raw
// EXIF block (eXIf), then the image data coded on `threads` threads; the
// bytes are the same for every thread count. `written`, when given, is
// told the share of the image data written so far. False, with `reason`
// set (or empty when the output itself failed), on failure.
bool WritePng(FIBITMAP* picture, int threads, FreeImageIO* io, fi_handle handle, std::string& reason,
              const std::function<void(double share)>& written = {});

#endif
