// Opening the input picture once, by name, before anything reads it.
#ifndef ZEM_CLI_INPUT_FILE_H
#define ZEM_CLI_INPUT_FILE_H

#include <cstdint>
#include <string>

// An open regular file, read from here on through its descriptor only.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path` for reading. Anything but a regular file (a folder, a
  // pipe, a device) is refused without reading from it: a pipe could block
  // the run for ever. On failure returns false and sets `reason` to one
  // sentence in the program's own words.
  bool Open(const char* path, std::string& reason);

  // Reads the whole of standard input, a pipe or a file, into memory and
  // opens that, taking at most `mostBytes` bytes: more is refused, as is
  // more than the file-size limit (ulimit -f) lets a file hold. On failure
  // returns false and sets `reason`; `capVariable` names the setting that
  // allows more.
  bool OpenStandardInput(std::uint64_t mostBytes, const char* capVariable, std::string& reason);

  int Descriptor() const { return fd_; }
  std::uint64_t Bytes() const { return bytes_; }  // the file's size when opened

 private:
  int fd_ = -1;
  std::uint64_t bytes_ = 0;
};

#endif
