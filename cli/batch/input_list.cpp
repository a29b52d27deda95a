/*
 * Gathers the names a run of many works on and cuts them to one shard. ReadInputList takes the
 * operands first, then appends the names split out of the list's whole text. ShardOf picks by
 * position, so the shards share the work without gaps or overlaps only when each is given the same
 * names in the same order.
 */
#include "batch/input_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The whole of descriptor `fd`.
bool ReadAllOf(int fd, std::string& text) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    text.append(buffer, std::size_t(got));
  }
}

// `text` cut at every `end`, empty pieces left out.
void AddNames(const std::string& text, char end, std::vector<std::string>& names) {
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find(end, from);
    if (to == std::string::npos) to = text.size();
    if (to > from) names.push_back(text.substr(from, to - from));
    // After a last piece with no `end` behind it, this is one past the size, which ends the loop.
    from = to + 1;
  }
}

}  // namespace

bool ReadInputList(const RunOptions& run, std::vector<std::string>& inputs, std::string& reason) {
  inputs = run.inputs;
  if (!run.inputsFrom.empty()) {
    const bool standardInput = run.inputsFrom == "-";
    const int fd = standardInput ? STDIN_FILENO : open(run.inputsFrom.c_str(), O_RDONLY | O_CLOEXEC);
    std::string text;
    const bool read = fd >= 0 && ReadAllOf(fd, text);
    // Kept before close, which may change errno.
    const int error = errno;
    if (fd >= 0 && !standardInput) close(fd);
    if (!read) {
      reason = std::string("cannot read the list of inputs: ") + std::strerror(error);
      return false;
    }
    AddNames(text, run.nullNames ? '\0' : '\n', inputs);
  }
  if (inputs.empty()) reason = "names no input to turn";
  return !inputs.empty();
}

std::vector<std::string> ShardOf(const std::vector<std::string>& inputs, int shard, int shards) {
  if (shards <= 0) return inputs;
  std::vector<std::string> share;
  // Shard 2 of 3 over seven inputs takes k = 2 and 5, so inputs[1] and inputs[4]. `shard` must be
  // at least 1, as k - 1 is the index.
  for (std::size_t k = std::size_t(shard); k <= inputs.size(); k += std::size_t(shards)) share.push_back(inputs[k - 1]);
  return share;
}
