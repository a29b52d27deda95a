#include "job/save_output.h"

#include "job/library_messages.h"
#include "tiff/tiff_writer.h"

#include <cstring>

bool SaveToStream(FIBITMAP* image, const char* name, DescriptorStream& stream, std::string& reason) {
  const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(name);
  if (fif == FIF_UNKNOWN) {
    reason = "the image library knows no format for this file name";
    return false;
  }
  return SavePagesToStream({image}, fif, stream, reason);
}

bool SavePagesToStream(const std::vector<FIBITMAP*>& pages, FREE_IMAGE_FORMAT fif, DescriptorStream& stream,
                       std::string& reason, const TiffChoices& tiff) {
  if (!stream.IsOpen()) {
    reason = "the written file could not be opened again";
    return false;
  }
  TakeCodecErrors();
  std::string tiffReason;
  const bool written = fif == FIF_TIFF
                           ? WriteTiff(pages, tiff.compression, tiff.threads, {stream.IO(), stream.Handle()}, tiffReason)
                           : FreeImage_SaveToHandle(fif, pages[0], stream.IO(), stream.Handle(), 0);
  const bool flushed = stream.Flush();
  const std::string codecErrors = TakeCodecErrors();
  if (written && flushed && codecErrors.empty()) return true;
  if (!tiffReason.empty() && !stream.WriteError()) {
    reason = tiffReason;
    return false;
  }
  reason = "the image could not be written";
  reason += stream.WriteError() ? std::string(": ") + std::strerror(stream.WriteError()) : " (is the disk full?)";
  if (!codecErrors.empty()) reason += " (" + codecErrors + ")";
  return false;
}
