/*
 * Derives each result's path from its input's name by text alone, then checks the whole set for
 * clashes. Results are compared with each other as strings, but with the inputs by device and
 * inode, so a link or another spelling of an input's path is still recognised. The check stops at
 * the first clash.
 */
#include "batch/result_names.h"

#include "text/shown_text.h"

#include <sys/stat.h>

#include <map>
#include <utility>

namespace {

using FileId = std::pair<dev_t, ino_t>;

bool IdOf(const std::string& name, FileId& id) {
  struct stat file;
  if (stat(name.c_str(), &file) != 0) return false;
  id = {file.st_dev, file.st_ino};
  return true;
}

}  // namespace

std::string ResultName(const std::string& folder, const std::string& input, const std::string& ending) {
  const std::size_t slash = input.find_last_of('/');
  std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  // With ending "png", "b.tar.gz" gives "b.tar.png", and ".scan" keeps its whole name as
  // ".scan.png".
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  const bool joined = !folder.empty() && folder.back() == '/';
  return folder + (joined ? "" : "/") + name + "." + ending;
}

std::vector<BatchItem> ItemsFor(const std::vector<std::string>& inputs, const std::string& folder,
                                const std::string& ending) {
  std::vector<BatchItem> items;
  items.reserve(inputs.size());
  for (const std::string& input : inputs) items.push_back({input, ResultName(folder, input, ending)});
  return items;
}

bool CheckResultNames(const std::vector<BatchItem>& items, std::string& name, std::string& reason) {
  std::map<std::string, const BatchItem*> byResult;
  std::map<FileId, const BatchItem*> inputFiles;
  // Every input is recorded before a result is checked, because a result may replace an input that
  // comes later in the list.
  for (const BatchItem& item : items) {
    FileId id;
    if (IdOf(item.input, id)) inputFiles.emplace(id, &item);
  }
  for (const BatchItem& item : items) {
    // On a duplicate, emplace keeps the earlier item, which the message then names first.
    const auto placed = byResult.emplace(item.output, &item);
    if (!placed.second) {
      name = placed.first->second->input;
      reason =
          "and " + ShowName(item.input) + " would both be written to " + ShowName(item.output) + "; nothing was turned";
      return false;
    }
    FileId id;
    // A result that does not exist yet has no id and so replaces nothing.
    const auto replaced = IdOf(item.output, id) ? inputFiles.find(id) : inputFiles.end();
    if (replaced != inputFiles.end()) {
      name = item.input;
      reason = "its result " + ShowName(item.output) + " would replace the input " + ShowName(replaced->second->input) +
               "; nothing was turned";
      return false;
    }
  }
  return true;
}
