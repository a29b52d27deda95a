#include "load_image.h"

#include "library_messages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

FREE_IMAGE_FORMAT FindFormat(const char* path) {
  FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(path, 0);
  if (fif == FIF_UNKNOWN) fif = FreeImage_GetFIFFromFilename(path);
  return fif;
}

std::string FormatName(FREE_IMAGE_FORMAT fif) {
  const char* name = FreeImage_GetFormatFromFIF(fif);
  return name ? name : "an unnamed format";
}

// Anything but a regular file (a folder, a pipe, a device) is refused before
// the library reads from it: a pipe could block the run for ever.
bool CheckIsFile(const char* path, std::string& reason) {
  struct stat info;
  if (stat(path, &info) != 0) {
    reason = std::string("cannot open the file: ") + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    reason = "is a folder, not an image file";
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    reason = "is not a regular file; give the path of an image file";
    return false;
  }
  if (access(path, R_OK) != 0) {
    reason = std::string("cannot read the file: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// Why LoadAnyImage gave nothing for a file that could be opened.
std::string ExplainLoadFailure(const char* path, const std::string& codecErrors) {
  const FREE_IMAGE_FORMAT fif = FindFormat(path);
  if (fif == FIF_UNKNOWN) {
    return "not an image format that can be read (try PNG, TIFF, BMP, JPEG or GIF)";
  }
  if (!FreeImage_FIFSupportsReading(fif)) {
    return "looks like " + FormatName(fif) + ", which cannot be read; convert it to PNG or TIFF";
  }
  std::string reason = "could not be decoded as " + FormatName(fif) +
                       "; the file may be truncated or damaged";
  if (!codecErrors.empty()) reason += " (" + codecErrors + ")";
  return reason;
}

}  // namespace

FIBITMAP* LoadAnyImage(const char* path, int flags) {
  const FREE_IMAGE_FORMAT fif = FindFormat(path);
  if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif)) return nullptr;
  return FreeImage_Load(fif, path, flags);
}

FIBITMAP* LoadInput(const char* path, std::string& reason) {
  // A missing file goes to the library all the same, which reports it in its
  // own words; anything that exists must be a readable regular file.
  struct stat info;
  if (stat(path, &info) == 0 && !CheckIsFile(path, reason)) return nullptr;

  TakeCodecErrors();
  FIBITMAP* image = LoadAnyImage(path, 0);
  if (image) return image;
  const std::string codecErrors = TakeCodecErrors();
  if (CheckIsFile(path, reason)) reason = ExplainLoadFailure(path, codecErrors);
  return nullptr;
}
