#include "save_output.h"

#include "library_messages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A temporary file beside `name`, with the permissions a new file gets.
bool CreateTemporary(const char* name, std::string& path, std::string& reason) {
  path = std::string(".") + name + ".XXXXXX";
  const int fd = mkstemp(&path[0]);
  if (fd < 0) {
    reason = ErrnoText("cannot create a file in the current folder") +
             "; run zem_rot from a folder you can write to";
    return false;
  }
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  return true;
}

bool FlushToDisk(const std::string& path, std::string& reason) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    reason = ErrnoText("cannot reopen the written file");
    return false;
  }
  const bool synced = fsync(fd) == 0;
  if (!synced) reason = ErrnoText("cannot flush the written file to disk");
  close(fd);
  return synced;
}

bool WriteAndReplace(FIBITMAP* image, FREE_IMAGE_FORMAT fif, const char* name,
                     const std::string& temporary, std::string& reason) {
  TakeCodecErrors();
  const bool written = FreeImage_Save(fif, image, temporary.c_str(), 0);
  const std::string codecErrors = TakeCodecErrors();
  if (!written || !codecErrors.empty()) {
    reason = "the image could not be written (is the disk full?)";
    if (!codecErrors.empty()) reason += " (" + codecErrors + ")";
    return false;
  }
  if (!FlushToDisk(temporary, reason)) return false;
  if (std::rename(temporary.c_str(), name) != 0) {
    reason = ErrnoText("cannot replace the file");
    return false;
  }
  return true;
}

}  // namespace

bool SaveAtomically(FIBITMAP* image, const char* name, std::string& reason) {
  const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(name);
  if (fif == FIF_UNKNOWN) {
    reason = "the image library knows no format for this file name";
    return false;
  }
  std::string temporary;
  if (!CreateTemporary(name, temporary, reason)) return false;
  if (WriteAndReplace(image, fif, name, temporary, reason)) return true;
  std::remove(temporary.c_str());
  return false;
}
