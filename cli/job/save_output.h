// Writing the result through a descriptor.
#ifndef ZEM_CLI_SAVE_OUTPUT_H
#define ZEM_CLI_SAVE_OUTPUT_H

#include "files/descriptor_stream.h"
#include "job/image.h"
#include "tiff/tiff_compression.h"
#include "tiff/output_page.h"

#include <FreeImage.h>

#include <cstdint>
#include <functional>
#include <string>

// How a TIFF is written: its compression, and the threads that code it
// (a JPEG's too).
struct TiffChoices {
  TiffCompression compression = TiffCompression::kDefault;
  int threads = 1;
  std::function<void(double share)> written;  // told how far the writing has come
};

// Writes one or more pages into `stream`, from its start, in format `fif`,
// and flushes it: a TIFF, written by the program's own writer with
// `tiff`'s choices, holds them all, in order (a turn's page made as it is
// written), and so does a GIF, as the frames of an animation (the screen
// made the first page's size); any other format gets the first page alone, written with the library's save
// `flags` for that format (see SaveFlagsFor): a JPEG of 24 bits or grey by
// the program's own writer (CodedJpeg) at the quality `flags` holds. A codec error or a failed
// write counts as a failed save even when the library reports success. On
// failure returns false and sets `reason`.
// Pages of every format but TIFF and JPEG are whole pictures.
bool SavePagesToStream(const std::vector<OutputPage>& pages, FREE_IMAGE_FORMAT fif, int flags, DescriptorStream& stream,
                       std::string& reason, const TiffChoices& tiff = {});

// Writes `bytes`, a whole file already coded, into `stream` from its start
// and flushes it; false with `reason` set as for SavePagesToStream.
bool SaveBytesToStream(const std::vector<std::uint8_t>& bytes, DescriptorStream& stream, std::string& reason);

#endif
