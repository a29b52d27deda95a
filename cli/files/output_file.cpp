#include "files/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The longest name a file in `folder` may have.
std::size_t LongestNameIn(const std::string& folder) {
  const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
  return longest > 0 ? std::size_t(longest) : std::size_t(NAME_MAX);
}

// `base` cut to at most `bytes` bytes, never inside a UTF-8 character.
std::string CutName(const std::string& base, std::size_t bytes) {
  if (base.size() <= bytes) return base;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(base[end]) & 0xC0) == 0x80) --end;
  return base.substr(0, end);
}

// A fresh ".<base>.XXXXXX" beside `name`, its six letters random; the base
// is cut short where the whole would pass the longest name the folder takes.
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
  const std::size_t longest = LongestNameIn(folder);
  const std::size_t room = longest > suffix.size() + 2 ? longest - suffix.size() - 2 : 1;
  return (folder == "." ? "" : folder + "/") + "." + CutName(BaseOf(name), room) + "." + suffix;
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

// Standard output, written so that no write can block: for a pipe, a
// description of its own, not blocking (one shared with other programs
// keeps its flags); for a socket, sends that do not wait; for anything else
// (a file, a device), standard output itself.
class StandardOutputWriter {
 public:
  StandardOutputWriter() {
    struct stat info;
    if (fstat(STDOUT_FILENO, &info) != 0) return;
    socket_ = S_ISSOCK(info.st_mode);
    if (S_ISFIFO(info.st_mode)) {
      own_ = open(("/proc/self/fd/" + std::to_string(STDOUT_FILENO)).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      // Without one, a write of PIPE_BUF bytes into a pipe with room never blocks.
      if (own_ < 0) most_ = PIPE_BUF;
    }
  }
  ~StandardOutputWriter() {
    if (own_ >= 0) close(own_);
  }
  StandardOutputWriter(const StandardOutputWriter&) = delete;
  StandardOutputWriter& operator=(const StandardOutputWriter&) = delete;

  ssize_t Write(const char* bytes, std::size_t size) const {
    size = std::min(size, most_);
    if (socket_) return send(STDOUT_FILENO, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    return write(own_ >= 0 ? own_ : STDOUT_FILENO, bytes, size);
  }

 private:
  int own_ = -1;
  bool socket_ = false;
  std::size_t most_ = std::size_t(-1);
};

// The finished file `fd` from byte `at` on, onto standard output, waiting
// for room in it but never past the moment `stop` becomes readable (when it
// is a descriptor): then false, with `stopped` set and `at` where to go on.
bool CopyToStandardOutput(int fd, off_t& at, int stop, bool& stopped, std::string& reason) {
  const StandardOutputWriter out;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = pread(fd, buffer, sizeof buffer, at);
    if (got < 0) {
      reason = ErrnoText("cannot read the result back");
      return false;
    }
    if (got == 0) return true;
    for (ssize_t put = 0; put < got;) {
      pollfd ready[2] = {{STDOUT_FILENO, POLLOUT, 0}, {stop, POLLIN, 0}};
      if (poll(ready, stop >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) {
        reason = ErrnoText("cannot write");
        return false;
      }
      if (stop >= 0 && (ready[1].revents & POLLIN)) {
        stopped = true;
        at += put;  // resumed from there
        return false;
      }
      if (!(ready[0].revents & (POLLOUT | POLLERR | POLLHUP))) continue;
      const ssize_t wrote = out.Write(buffer + put, size_t(got - put));
      if (wrote < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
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
                            "(chmod u+w " +
                                name + ") first";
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
  if (toStandardOutput_ || flushed_) return true;
  flushed_ = fsync(fd_) == 0;
  if (flushed_) return true;
  reason = ErrnoText("cannot flush the written file to disk");
  return false;
}

bool OutputFile::Commit(std::string& reason) {
  if (toStandardOutput_) {
    stopped_ = false;
    const bool copied = CopyToStandardOutput(fd_, copied_, stop_, stopped_, reason);
    if (!stopped_) Discard();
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
  flushed_ = false;
  copied_ = 0;
  if (!temporaryName_.empty()) unlink(temporaryName_.c_str());
  temporaryName_.clear();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}
