// --progress for a run of many: how many pictures are done, of how many,
// how many failed, and about how long is left, on standard error.
#ifndef ZEM_CLI_BATCH_PROGRESS_H
#define ZEM_CLI_BATCH_PROGRESS_H

#include <chrono>

class PictureCount {
 public:
  // Off unless `on`; on a terminal (`terminal`) one line rewritten in
  // place, otherwise a line at the start, at every tenth and at the end.
  PictureCount(bool on, bool terminal, int total);
  void Done(bool failed);
  // Ends a line a terminal shows unfinished, before another message.
  void EndLine();

 private:
  void Show();

  bool on_, terminal_, lineOpen_ = false;
  int total_, done_ = 0, failed_ = 0, shownTenth_ = -1;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

#endif
