// The result file: written through a descriptor while it has no name (or a
// private temporary one), and given its real name only once complete.
#ifndef ZEM_CLI_OUTPUT_FILE_H
#define ZEM_CLI_OUTPUT_FILE_H

#include <sys/types.h>

#include <string>

// True when `name` is absent or a file the user may write; otherwise false,
// with `reason` saying so. A write-protected file is refused, not replaced.
bool MayReplace(const std::string& name, std::string& reason);

class OutputFile {
 public:
  enum class Kind {
    kUnnamed,  // O_TMPFILE in the output's folder, or kNamed where that cannot be
    kNamed,    // ".<name>.XXXXXX" beside the output, made with O_EXCL
  };

  OutputFile() = default;
  ~OutputFile() { Discard(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Makes the empty file that will become `name`, in the same folder, with
  // the permissions a new file gets under the umask; it is opened for
  // reading and writing, so that a umask without write bits does no harm.
  // Nothing is ever reopened by name: the file is written through
  // Descriptor(). On failure returns false and sets `reason`.
  bool Create(const std::string& name, std::string& reason, Kind kind = Kind::kUnnamed);

  // Makes the file that goes to standard output once complete: it is held
  // in memory, and Commit copies it out.
  bool CreateForStandardOutput(std::string& reason);

  int Descriptor() const { return fd_; }
  bool IsUnnamed() const { return temporaryName_.empty(); }

  // Flushes the file's bytes to disk, once: the file is complete when it is
  // first flushed, and a second flush would only wait for the disk again.
  // False, with `reason` set, on failure.
  bool FlushToDisk(std::string& reason);

  // Takes the file's bytes as on disk already: flushed through another
  // descriptor of the same open file (the worker's, in a run of many).
  void TakeAsFlushed() { flushed_ = true; }

  // Flushes the file to disk and only then gives it its name, replacing an
  // existing file of that name in one step. False, with `reason` set, when
  // a step fails or when the name, once given, holds another file (someone
  // swapped it meanwhile).
  bool Commit(std::string& reason);

  // For a file that goes to standard output: Commit gives up waiting for
  // room in it as soon as `fd` becomes readable (a signal arrived), and
  // Stopped() then tells so; the next Commit goes on where it stopped.
  void StopWhenReadable(int fd) { stop_ = fd; }
  bool Stopped() const { return stopped_; }

  // Closes the file and removes any temporary name; a file never committed
  // leaves nothing behind. Safe to call more than once.
  void Discard();

 private:
  bool CreateNamed(std::string& reason);
  bool GiveName(std::string& reason);
  bool IsAtName() const;

  std::string name_;
  std::string folder_;
  std::string temporaryName_;  // empty for an unnamed file, and once committed
  int fd_ = -1;
  bool toStandardOutput_ = false;
  int stop_ = -1;
  bool stopped_ = false;
  bool flushed_ = false;
  off_t copied_ = 0;  // bytes already on standard output
};

#endif
