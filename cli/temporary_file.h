// A temporary file beside the output, removed unless it is renamed into place.
#ifndef ZEM_CLI_TEMPORARY_FILE_H
#define ZEM_CLI_TEMPORARY_FILE_H

#include <string>

// Creates ".<name>.XXXXXX" in the current folder, with the permissions a new
// file gets. The file is removed when the object goes, and also when the
// process is interrupted, terminated or hung up meanwhile, unless
// MoveTo has put it in place. One exists at a time.
class TemporaryFile {
 public:
  explicit TemporaryFile(const char* name);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // False when the file could not be created; `error` then says why.
  bool Created() const { return created_; }
  const std::string& Error() const { return error_; }
  const char* Path() const { return path_.c_str(); }

  // Flushes the file to disk and renames it over `name`. False, with
  // Error() set, when either step fails.
  bool MoveTo(const char* name);

 private:
  std::string path_;
  std::string error_;
  bool created_ = false;
};

#endif
