/*
 * Reads a JPEG whole into memory and decodes it from there, sharing the work between the program's
 * decoder and the image library. Malformed EXIF segments are cut out first, so both work on the
 * same bytes. The library's header-only load supplies metadata, resolution and profile, and the
 * program's decoder fills in the pixels; a picture of kind kOther is loaded by the library
 * entirely.
 */
#include "job/load_jpeg.h"

#include "image/picture_memory.h"
#include "job/exif_block.h"
#include "job/library_messages.h"
#include "jpeg/jpeg_decoder.h"
#include "jpeg/jpeg_markers.h"

#include <FreeImage.h>

std::vector<std::uint8_t> WholeFile(DescriptorStream& stream) {
  std::vector<std::uint8_t> file;
  const std::size_t kChunk = std::size_t(1) << 20;
  stream.Rewind();
  for (;;) {
    const std::size_t had = file.size();
    file.resize(had + kChunk);
    const unsigned read = stream.IO()->read_proc(file.data() + had, 1, unsigned(kChunk), stream.Handle());
    file.resize(had + read);
    // A short read marks the end. A file of exactly one chunk therefore takes a second read, which
    // yields 0 bytes and trims the vector back.
    if (read < kChunk) break;
  }
  stream.Rewind();
  return file;
}

namespace {

void Declare(FIBITMAP* header, Progress& progress) {
  DeclaredPicture& picture = progress.picture;
  picture.width = FreeImage_GetWidth(header);
  picture.height = FreeImage_GetHeight(header);
  picture.bpp = FreeImage_GetBPP(header);
  // The pitch includes row padding: 5 pixels at 24 bits fill 15 bytes, but the row takes 16.
  picture.bytes = std::uint64_t(FreeImage_GetPitch(header)) * picture.height;
  progress.declaredPixels = std::uint64_t(picture.width) * picture.height;
  progress.declared = true;
}

// A bitmap of the decoded kind for `header`'s picture, carrying its
// metadata, resolution and colour profile; none when memory runs out.
Image PictureFor(FIBITMAP* header, const JpegHeader& jpeg) {
  const bool grey = jpeg.colours == JpegColours::kGrey;
  Image picture(UntouchedPicture(FIT_BITMAP, jpeg.width, jpeg.height, grey ? 8 : 24, FI_RGBA_RED_MASK,
                                 FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
  if (!picture) return picture;
  if (grey) {
    RGBQUAD* palette = FreeImage_GetPalette(picture.get());
    // Each index shows its own grey level, 200 as (200, 200, 200), so a grey sample can serve as
    // its index.
    for (unsigned i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  }
  FreeImage_CloneMetadata(picture.get(), header);
  FreeImage_SetDotsPerMeterX(picture.get(), FreeImage_GetDotsPerMeterX(header));
  FreeImage_SetDotsPerMeterY(picture.get(), FreeImage_GetDotsPerMeterY(header));
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(header);
  if (profile && profile->data && profile->size > 0) {
    FreeImage_CreateICCProfile(picture.get(), profile->data, long(profile->size));
  }
  return picture;
}

// The library's reader over `file`, in memory: the header alone, quietly
// (the program's decoder says what the header's reading warns of), or the
// whole picture.
Image LibraryLoad(std::vector<std::uint8_t>& file, int flags) {
  Memory memory(FreeImage_OpenMemory(file.data(), DWORD(file.size())));
  if (!memory) return nullptr;
  if (flags != FIF_LOAD_NOPIXELS) return Image(FreeImage_LoadFromMemory(FIF_JPEG, memory.get(), flags));
  const QuietLibrary quiet;
  return Image(FreeImage_LoadFromMemory(FIF_JPEG, memory.get(), flags));
}

}  // namespace

Image JpegHeaderPicture(std::vector<std::uint8_t>& file) { return LibraryLoad(file, FIF_LOAD_NOPIXELS); }

std::string DropUnsoundExif(std::vector<std::uint8_t>& file) {
  const std::vector<JpegSegment> segments = HeaderSegments(file.data(), file.size());
  std::string first;
  // Walked from the back because the offsets were taken before any cut: removing a segment at 500
  // leaves one at 20 in place, while the other order would shift it. `first` thus ends with the
  // reason of the earliest bad segment.
  for (auto segment = segments.rbegin(); segment != segments.rend(); ++segment) {
    std::string why;
    if (!IsExifSegment(file.data(), *segment) ||
        ExifBlockIsSound(file.data() + segment->DataStart(), segment->DataLength(), why)) {
      continue;
    }
    file.erase(file.begin() + long(segment->start), file.begin() + long(segment->start + segment->length));
    first = why;
  }
  if (first.empty()) return first;
  return "its EXIF block is malformed (" + first + "), so it is left out and the picture is turned as stored";
}

Image LoadJpeg(DescriptorStream& stream, Progress& progress, std::string& codecError, std::string& warning) {
  std::vector<std::uint8_t> file = WholeFile(stream);
  warning = DropUnsoundExif(file);
  JpegDecoder decoder(file.data(), file.size());
  JpegHeader jpeg;
  if (!decoder.ReadHeader(jpeg, codecError)) return nullptr;
  const Image header = JpegHeaderPicture(file);
  if (!header) return nullptr;
  // Noted before the pixels are allocated, so that LoadInput can explain a later failure by the
  // memory the picture needs.
  Declare(header.get(), progress);
  if (jpeg.colours == JpegColours::kOther) return LibraryLoad(file, 0);
  Image picture = PictureFor(header.get(), jpeg);
  if (!picture) return nullptr;
  const bool decoded = decoder.Decode(picture.get(), codecError);
  // Passed on only after the quiet header load has ended, since its end drops the messages
  // collected so far; LoadInput gathers these into its warning.
  for (const std::string& said : decoder.Warnings()) PrintLibraryMessage(FIF_JPEG, said.c_str());
  if (!decoded) return nullptr;
  return picture;
}
