/*
 * Keeps a temporary file from being left behind, whether the object is destroyed or a signal ends
 * the process. The constructor creates the file and hands its path to the signal handler through a
 * static buffer; the destructor unlinks it unless MoveTo has renamed it. That buffer holds one
 * path, so two live objects would overwrite each other's.
 */
#include "temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The path a signal must remove, kept where a handler may read it.
char pendingPath[4096];

void RemoveAndResignal(int signal) {
  if (pendingPath[0]) unlink(pendingPath);
  // With the default action back, the raised signal ends the process, and its parent sees the true
  // cause.
  std::signal(signal, SIG_DFL);
  raise(signal);
}

void Watch(const std::string& path) {
  // A path too long for the buffer gets no handlers; the destructor still removes the file.
  if (path.size() >= sizeof pendingPath) return;
  std::memcpy(pendingPath, path.c_str(), path.size() + 1);
  for (int signal : kCleanupSignals) std::signal(signal, RemoveAndResignal);
}

void Unwatch() {
  for (int signal : kCleanupSignals) std::signal(signal, SIG_DFL);
  pendingPath[0] = '\0';
}

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

TemporaryFile::TemporaryFile(const char* name) : path_(std::string(".") + name + ".XXXXXX") {
  const int fd = mkstemp(&path_[0]);
  if (fd < 0) {
    error_ = ErrnoText("cannot create a file in the current folder") +
             "; run zem_rot from a folder you can write to";
    return;
  }
  Watch(path_);
  created_ = true;
  // The mask can only be read by setting it, hence the second call to put it back.
  const mode_t mask = umask(0);
  umask(mask);
  // mkstemp gives the owner access alone; a mask of 022 makes this 0644.
  fchmod(fd, 0666 & ~mask);
  close(fd);
}

TemporaryFile::~TemporaryFile() {
  if (created_) unlink(path_.c_str());
  Unwatch();
}

bool TemporaryFile::MoveTo(const char* name) {
  const int fd = open(path_.c_str(), O_RDONLY);
  if (fd < 0) {
    error_ = ErrnoText("cannot reopen the written file");
    return false;
  }
  // Synced before the rename, so that after a crash the name does not stand for data that never
  // reached the disk.
  const bool synced = fsync(fd) == 0;
  if (!synced) error_ = ErrnoText("cannot flush the written file to disk");
  close(fd);
  if (!synced) return false;
  if (std::rename(path_.c_str(), name) != 0) {
    error_ = ErrnoText("cannot replace the file");
    return false;
  }
  // The path is no longer ours, so the destructor must not unlink it. After a failed rename it
  // still does.
  created_ = false;
  return true;
}
