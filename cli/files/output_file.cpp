#include "files/output_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

std::string BaseOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// A fresh ".<base>.XXXXXX" beside `name`, its six letters random.
std::string TemporaryNameFor(const std::string& name) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6] = {};
  if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
    static unsigned counter = 0;
    const unsigned seed = unsigned(getpid()) * 2654435761u + ++counter * 40503u;
    for (unsigned k = 0; k < sizeof bytes; ++k) bytes[k] = (unsigned char)(seed >> (k * 5));
  }
  std::string suffix;
  for (unsigned char byte : bytes) suffix += letters[byte % (sizeof letters - 1)];
  const std::string folder = FolderOf(name);
  return (folder == "." ? "" : folder + "/") + "." + BaseOf(name) + "." + suffix;
}

bool CannotLinkByDescriptor() {
  // Without /proc, linking an unnamed file needs CAP_DAC_READ_SEARCH.
  return access("/proc/self/fd", X_OK) != 0 && geteuid() != 0;
}

// Links the unnamed file `fd` at `name`; fails with EEXIST if anything,
// a symbolic link included, is there already.
int LinkDescriptor(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return -1;
  return linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
}

const char kNoFolderAdvice[] = "; write the result into a folder you can write to";

std::string FolderText(const std::string& folder) {
  return folder == "." ? "the current folder" : "the folder " + folder;
}

// The whole of the finished file `fd`, onto standard output.
bool CopyToStandardOutput(int fd, std::string& reason) {
  char buffer[1 << 16];
  for (off_t at = 0;;) {
    const ssize_t got = pread(fd, buffer, sizeof buffer, at);
    if (got < 0) {
      reason = ErrnoText("cannot read the result back");
      return false;
    }
    if (got == 0) return true;
    for (ssize_t put = 0; put < got;) {
      const ssize_t wrote = write(STDOUT_FILENO, buffer + put, size_t(got - put));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        reason = ErrnoText("cannot write");
        return false;
      }
      put += wrote;
    }
    at += got;
  }
}
const char kSwapped[] = "was replaced by another program while zem_rot put its result in place; run it again";

}  // namespace

bool MayReplace(const std::string& name, std::string& reason) {
  struct stat info;
  if (lstat(name.c_str(), &info) != 0) return true;
  if (faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT) return true;
  if (errno != EACCES && errno != EPERM && errno != EROFS) return true;  // the save will tell
  reason = errno == EROFS ? "is on a read-only file system; run zem_rot from another folder"
                          : "is write-protected, so it is not replaced; remove it or make it writable "
                            "(chmod u+w " + name + ") first";
  return false;
}

bool OutputFile::CreateForStandardOutput(std::string& reason) {
  Discard();
  fd_ = memfd_create("zem_rot result", MFD_CLOEXEC);
  if (fd_ < 0) {
    reason = ErrnoText("cannot make room for the result");
    return false;
  }
  toStandardOutput_ = true;
  return true;
}

bool OutputFile::Create(const std::string& name, std::string& reason, Kind kind) {
  Discard();
  name_ = name;
  folder_ = FolderOf(name);
  if (kind == Kind::kNamed || CannotLinkByDescriptor()) return CreateNamed(reason);
  fd_ = open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd_ >= 0) return true;
  if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOSPC || errno == EDQUOT) {
    reason = ErrnoText(("cannot create a file in " + FolderText(folder_)).c_str()) + kNoFolderAdvice;
    return false;
  }
  return CreateNamed(reason);  // a file system without O_TMPFILE
}

bool OutputFile::CreateNamed(std::string& reason) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = TemporaryNameFor(name_);
    fd_ = open(candidate.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temporaryName_ = candidate;
      return true;
    }
    if (errno != EEXIST) break;
  }
  reason = ErrnoText(("cannot create a file in " + FolderText(folder_)).c_str()) + kNoFolderAdvice;
  return false;
}

bool OutputFile::FlushToDisk(std::string& reason) {
  if (toStandardOutput_ || fsync(fd_) == 0) return true;
  reason = ErrnoText("cannot flush the written file to disk");
  return false;
}

bool OutputFile::Commit(std::string& reason) {
  if (toStandardOutput_) {
    const bool copied = CopyToStandardOutput(fd_, reason);
    Discard();
    return copied;
  }
  if (!FlushToDisk(reason)) return false;
  if (!MayReplace(name_, reason)) return false;
  if (!GiveName(reason)) return false;
  if (!IsAtName()) {
    reason = kSwapped;
    return false;
  }
  Discard();
  return true;
}

bool OutputFile::GiveName(std::string& reason) {
  if (IsUnnamed()) {
    // Straight to the name when it is free; otherwise under a fresh
    // temporary name, renamed over the existing file in one step.
    if (LinkDescriptor(fd_, name_) == 0) return true;
    if (errno != EEXIST) {
      reason = ErrnoText("cannot give the written file its name");
      return false;
    }
    for (int attempt = 0; attempt < 100 && temporaryName_.empty(); ++attempt) {
      const std::string candidate = TemporaryNameFor(name_);
      if (LinkDescriptor(fd_, candidate) == 0) {
        temporaryName_ = candidate;
      } else if (errno != EEXIST) {
        break;
      }
    }
    if (temporaryName_.empty()) {
      reason = ErrnoText("cannot give the written file its name");
      return false;
    }
  }
  if (std::rename(temporaryName_.c_str(), name_.c_str()) != 0) {
    // Our own temporary name gone: someone who may remove it did.
    reason = errno == ENOENT ? kSwapped : ErrnoText("cannot replace the file");
    return false;
  }
  temporaryName_.clear();
  return true;
}

bool OutputFile::IsAtName() const {
  struct stat atName, written;
  return lstat(name_.c_str(), &atName) == 0 && fstat(fd_, &written) == 0 && atName.st_dev == written.st_dev &&
         atName.st_ino == written.st_ino;
}

void OutputFile::Discard() {
  toStandardOutput_ = false;
  if (!temporaryName_.empty()) unlink(temporaryName_.c_str());
  temporaryName_.clear();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}
