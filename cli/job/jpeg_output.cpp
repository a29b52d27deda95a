/*
 * Codes a page as JPEG with the program's own writer while the metadata segments come from the
 * image library. The library saves a small picture with the same metadata into memory, and the
 * segments before its first table are copied out as raw bytes. CodeJpeg then takes those bytes
 * along with the page, so none of the library's coded pixels reach the result.
 */
#include "job/jpeg_output.h"

#include "image/image.h"
#include "job/library_messages.h"
#include "jpeg/jpeg_markers.h"
#include "jpeg/jpeg_writer.h"

#include <cstring>

namespace {

// A picture of one block of `picture`'s depth and palette, carrying its
// metadata, resolution and colour profile.
Image StandIn(FIBITMAP* picture) {
  Image small(FreeImage_Allocate(16, 16, int(FreeImage_GetBPP(picture)), FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                 FI_RGBA_BLUE_MASK));
  if (!small) return small;
  RGBQUAD* palette = FreeImage_GetPalette(small.get());
  // Above 8 bits there is no palette and the pointer is null; equal counts keep the copy within
  // both palettes.
  if (palette && FreeImage_GetColorsUsed(picture) == FreeImage_GetColorsUsed(small.get())) {
    std::memcpy(palette, FreeImage_GetPalette(picture), FreeImage_GetColorsUsed(small.get()) * sizeof(RGBQUAD));
  }
  FreeImage_CloneMetadata(small.get(), picture);
  FreeImage_SetDotsPerMeterX(small.get(), FreeImage_GetDotsPerMeterX(picture));
  FreeImage_SetDotsPerMeterY(small.get(), FreeImage_GetDotsPerMeterY(picture));
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(picture);
  if (profile && profile->data && profile->size > 0) {
    FreeImage_CreateICCProfile(small.get(), profile->data, long(profile->size));
  }
  return small;
}

bool IsMetadataSegment(unsigned marker) { return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE; }

}  // namespace

std::vector<std::uint8_t> LibraryMarkers(FIBITMAP* picture, int quality) {
  std::vector<std::uint8_t> markers;
  const Image small = StandIn(picture);
  const Memory memory(FreeImage_OpenMemory(nullptr, 0));
  if (!small || !memory) return markers;
  {
    const QuietLibrary quiet;
    if (!FreeImage_SaveToMemory(FIF_JPEG, small.get(), memory.get(), quality)) return markers;
  }
  BYTE* bytes = nullptr;
  DWORD size = 0;
  // The bytes still belong to the memory stream and last only as long as it does, so the segments
  // are copied into the result.
  if (!FreeImage_AcquireMemory(memory.get(), &bytes, &size)) return markers;
  for (const JpegSegment& segment : HeaderSegments(bytes, size)) {
    if (segment.marker == 0xDB || segment.marker == 0xC0) break;  // the tables and frame begin
    if (IsMetadataSegment(segment.marker)) {
      markers.insert(markers.end(), bytes + segment.start, bytes + segment.start + segment.length);
    }
  }
  return markers;
}

bool CodedJpeg(const OutputPage& page, int quality, int threads, std::vector<std::uint8_t>& file, std::string& reason) {
  const std::vector<std::uint8_t> markers = LibraryMarkers(page.picture, quality);
  std::string why;
  // No markers already counts as failure: CodeJpeg is then not called, `why` stays empty and the
  // reason carries no detail in brackets.
  if (markers.empty() || !CodeJpeg(page, quality, threads, markers, file, why)) {
    reason = "the image could not be coded as JPEG";
    if (!why.empty()) reason += " (" + why + ")";
    return false;
  }
  return true;
}
