/*
 * Encodes an image into an already opened stream, in the format its name implies, and turns the
 * library's, the stream's and the codec's failures into one reason.
 */
#include "save_output.h"

#include "library_messages.h"

#include <cstring>

bool SaveToStream(FIBITMAP* image, const char* name, DescriptorStream& stream, std::string& reason) {
  const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(name);
  if (fif == FIF_UNKNOWN) {
    reason = "the image library knows no format for this file name";
    return false;
  }
  if (!stream.IsOpen()) {
    reason = "the written file could not be opened again";
    return false;
  }
  // Drops messages left from earlier work, which would otherwise fail this save.
  TakeCodecErrors();
  const bool written = FreeImage_SaveToHandle(fif, image, stream.IO(), stream.Handle(), 0);
  // Flushed before judging, as buffered bytes may fail only now.
  const bool flushed = stream.Flush();
  const std::string codecErrors = TakeCodecErrors();
  if (written && flushed && codecErrors.empty()) return true;
  reason = "the image could not be written";
  reason += stream.WriteError() ? std::string(": ") + std::strerror(stream.WriteError()) : " (is the disk full?)";
  if (!codecErrors.empty()) reason += " (" + codecErrors + ")";
  return false;
}
