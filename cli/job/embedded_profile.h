// Colour profiles that the image library does not read itself: a PNG's
// iCCP chunk and a JPEG 2000 file's colour box.
#ifndef ZEM_CLI_EMBEDDED_PROFILE_H
#define ZEM_CLI_EMBEDDED_PROFILE_H

#include "files/descriptor_stream.h"

#include <FreeImage.h>

#include <cstdint>
#include <vector>

// The ICC profile that the PNG or JP2 file in `stream` carries, read from
// its start; empty when there is none, the format is another or the
// file's chunks or boxes cannot be read sensibly (every length is checked,
// and a profile is at most kMaxProfileBytes). The stream is rewound.
std::vector<std::uint8_t> EmbeddedProfile(DescriptorStream& stream, FREE_IMAGE_FORMAT fif);

// The profile of `stream` given to `image` when the library gave it none.
void AddEmbeddedProfile(DescriptorStream& stream, FREE_IMAGE_FORMAT fif, FIBITMAP* image);

constexpr std::size_t kMaxProfileBytes = std::size_t(64) << 20;

#endif
