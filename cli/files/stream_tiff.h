// The TIFF codec (libtiff) reading a file through its descriptor stream,
// for what the image library's reader does not say of a TIFF.
#ifndef ZEM_CLI_STREAM_TIFF_H
#define ZEM_CLI_STREAM_TIFF_H

#include "files/descriptor_stream.h"

#include <tiffio.h>

#include <memory>

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using StreamTiff = std::unique_ptr<TIFF, TiffCloser>;

// Opens the TIFF in `stream` from its start, to read only: the codec reads
// through the stream's callbacks, never a mapping of the file, and reads
// the first directory. Null when the codec cannot open it. The stream must
// outlive the handle.
StreamTiff OpenStreamTiff(DescriptorStream& stream);

#endif
