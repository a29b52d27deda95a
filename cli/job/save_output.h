// Writing the result through a descriptor.
#ifndef ZEM_CLI_SAVE_OUTPUT_H
#define ZEM_CLI_SAVE_OUTPUT_H

#include "files/descriptor_stream.h"
#include "image/image.h"
#include "job/format_table.h"
#include "tiff/output_page.h"

#include <FreeImage.h>

#include <cstdint>
#include <string>
#include <vector>

// Writes one or more pages into `stream`, from its start, in format `fif`,
// and flushes it: a format the program writes (TIFF, JPEG), with `tiff`'s
// choices (a JPEG's quality being `flags`), holds them all, in order (a turn's page made as it is written),
// and so does an animated one (GIF), as the frames of an animation (the
// screen made the first page's size); any other format gets the first page
// alone, written with the library's save `flags` for that format (see
// SaveFlagsFor). A codec error or a failed
// write counts as a failed save even when the library reports success. On
// failure returns false and sets `reason`.
// Pages of every format but those the program writes are whole pictures.
bool SavePagesToStream(const std::vector<OutputPage>& pages, FREE_IMAGE_FORMAT fif, int flags, DescriptorStream& stream,
                       std::string& reason, const TiffChoices& tiff = {});

// Writes `bytes`, a whole file already coded, into `stream` from its start
// and flushes it; false with `reason` set as for SavePagesToStream.
bool SaveBytesToStream(const std::vector<std::uint8_t>& bytes, DescriptorStream& stream, std::string& reason);

#endif
