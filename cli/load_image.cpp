/*
 * Finds a picture's format, from its content first and its name second, and decodes it from a
 * stream. LoadInput also reads the header beforehand, so that a failed load can be explained by
 * the memory the picture would need. These steps share one stream, which is rewound after each
 * probe so that the next read starts at the beginning. Codec errors gather in a store outside
 * these functions, and must be emptied before the load whose errors are wanted.
 */
#include "load_image.h"

#include "library_messages.h"

#include <cstring>

namespace {

// The format that the last extension of `name` stands for. The library is
// given the extension alone: it has no business with the path.
FREE_IMAGE_FORMAT FormatFromName(const char* name) {
  // The dot is sought only after the last slash, so "scans.tif/page" has no extension. The limit
  // of 16 counts the dot; a longer ending is taken as no format.
  const char* base = std::strrchr(name, '/');
  const char* dot = std::strrchr(base ? base : name, '.');
  if (!dot || std::strlen(dot) > 16) return FIF_UNKNOWN;
  return FreeImage_GetFIFFromFilename((std::string("x") + dot).c_str());
}

FREE_IMAGE_FORMAT FindFormat(DescriptorStream& stream, const char* name) {
  FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromHandle(stream.IO(), stream.Handle(), 0);
  stream.Rewind();
  if (fif == FIF_UNKNOWN) fif = FormatFromName(name);
  return fif;
}

// The library gives null for a format it has no name for, and a std::string must not be built from
// null.
std::string FormatName(FREE_IMAGE_FORMAT fif) {
  const char* name = FreeImage_GetFormatFromFIF(fif);
  return name ? name : "an unnamed format";
}

// Reads the header alone, quietly (the full load repeats its messages), and
// notes what it declares in `progress`.
void DeclareHeader(FREE_IMAGE_FORMAT fif, DescriptorStream& stream, Progress& progress) {
  // For a format that cannot be read without its pixels, `progress` is left as it was, and
  // LoadInput then has no size to explain a failure with.
  if (!FreeImage_FIFSupportsNoPixels(fif)) return;
  SetLibraryMessagesQuiet(true);
  if (FIBITMAP* header = FreeImage_LoadFromHandle(fif, stream.IO(), stream.Handle(), FIF_LOAD_NOPIXELS)) {
    DeclaredPicture& picture = progress.picture;
    picture.width = FreeImage_GetWidth(header);
    picture.height = FreeImage_GetHeight(header);
    picture.bpp = FreeImage_GetBPP(header);
    // Pitch is the length of a stored row with its padding to four bytes: 101 pixels of 24 bits
    // take 304 bytes, not 303. The product is made in 64 bits because a header can declare more
    // than 32 bits hold.
    picture.bytes = std::uint64_t(FreeImage_GetPitch(header)) * picture.height;
    progress.declared = true;
    FreeImage_Unload(header);
  }
  SetLibraryMessagesQuiet(false);
  // Quiet mode stops the printed messages but not the collecting of codec errors, so those of this
  // pass are thrown away here.
  TakeCodecErrors();
  stream.Rewind();
}

}  // namespace

FIBITMAP* LoadAnyImage(DescriptorStream& stream, const char* name, int flags) {
  const FREE_IMAGE_FORMAT fif = FindFormat(stream, name);
  if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif)) return nullptr;
  return FreeImage_LoadFromHandle(fif, stream.IO(), stream.Handle(), flags);
}

FIBITMAP* LoadInput(DescriptorStream& stream, const char* name, Progress& progress, std::string& reason,
                    std::string& warning) {
  const FREE_IMAGE_FORMAT fif = FindFormat(stream, name);
  if (fif == FIF_UNKNOWN) {
    reason = "not an image format that can be read (try PNG, TIFF, BMP, JPEG or GIF)";
    return nullptr;
  }
  if (!FreeImage_FIFSupportsReading(fif)) {
    reason = "looks like " + FormatName(fif) + ", which cannot be read; convert it to PNG or TIFF";
    return nullptr;
  }
  DeclareHeader(fif, stream, progress);

  // Finding the format may leave errors too, and DeclareHeader can return before it clears them.
  // Emptying the store here ties `codecErrors` to the full load alone.
  TakeCodecErrors();
  FIBITMAP* image = FreeImage_LoadFromHandle(fif, stream.IO(), stream.Handle(), 0);
  const std::string codecErrors = TakeCodecErrors();
  if (!image) {
    // Too little memory is considered first, as it would otherwise be reported as a damaged file.
    // An empty answer falls through to the decoding message.
    reason = progress.declared ? MemoryShortfall(progress.picture, progress.memoryLimit) : "";
    if (reason.empty()) {
      reason = "could not be decoded as " + FormatName(fif) + "; the file may be truncated or damaged";
      if (!codecErrors.empty()) reason += " (" + codecErrors + ")";
    }
    return nullptr;
  }
  // Errors from a load that still gave a picture do not fail the run; they become its warning.
  warning = codecErrors;
  // The BMP reader takes whatever rows the file holds without a word.
  if (fif == FIF_BMP && stream.ReadPastEnd()) {
    if (!warning.empty()) warning += "; ";
    warning += "the file is shorter than the pixel data its header declares, so part of the picture is missing";
  }
  return image;
}
