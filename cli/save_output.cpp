#include "save_output.h"

#include "library_messages.h"
#include "temporary_file.h"

bool SaveAtomically(FIBITMAP* image, const char* name, std::string& reason) {
  const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(name);
  if (fif == FIF_UNKNOWN) {
    reason = "the image library knows no format for this file name";
    return false;
  }
  TemporaryFile temporary(name);
  if (!temporary.Created()) {
    reason = temporary.Error();
    return false;
  }

  // A codec error counts as a failed save even when the library reports
  // success: the file may be incomplete.
  TakeCodecErrors();
  const bool written = FreeImage_Save(fif, image, temporary.Path(), 0);
  const std::string codecErrors = TakeCodecErrors();
  if (!written || !codecErrors.empty()) {
    reason = "the image could not be written (is the disk full?)";
    if (!codecErrors.empty()) reason += " (" + codecErrors + ")";
    return false;
  }
  if (!temporary.MoveTo(name)) {
    reason = temporary.Error();
    return false;
  }
  return true;
}
