#include "text/progress_report.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <new>

namespace {

struct Report {
  int fd = -1;  // -1 while off
  bool terminal = false;
  Stage stage = Stage::kLoading;
  int shown = -1;  // the per cent last shown for `stage`, or -1
  // Whether a terminal's line is begun and not ended. It lives in memory
  // that the supervisor shares with its worker, which can die mid-line.
  std::atomic<bool>* lineOpen = nullptr;
};

Report report;
std::atomic<bool> ownLineOpen{false};  // when no shared memory could be had

const char* StageName(Stage stage) {
  switch (stage) {
    case Stage::kLoading: return "loading";
    case Stage::kTurning: return "turning";
    case Stage::kWriting: return "writing";
  }
  return "working";
}

void Put(const char* text, int length) {
  while (length > 0) {
    const ssize_t wrote = write(report.fd, text, std::size_t(length));
    if (wrote <= 0) return;  // a report that cannot be shown is not a failure
    text += wrote;
    length -= int(wrote);
  }
}

// Writes the stage and `percent`: a line of its own each time, or on a
// terminal one line rewritten in place.
void WritePercent(int percent) {
  char line[64];
  const bool ends = !report.terminal || percent == 100;
  const int length = std::snprintf(line, sizeof line, "%szem_rot: %s %d%%%s", report.terminal ? "\r" : "",
                                   StageName(report.stage), percent, ends ? "\n" : "");
  Put(line, length);
  if (report.terminal) report.lineOpen->store(!ends);
  report.shown = percent;
}

// Whether `percent` is worth a new line or a rewrite of the line.
bool IsNews(int percent) {
  if (percent <= report.shown) return false;
  if (report.terminal || report.shown < 0 || percent == 100) return true;
  return percent / 10 > report.shown / 10;
}

}  // namespace

void EnableProgressReport(int fd, bool terminal) {
  report.fd = fd;
  report.terminal = terminal;
  void* shared = mmap(nullptr, sizeof(std::atomic<bool>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  report.lineOpen = shared == MAP_FAILED ? &ownLineOpen : new (shared) std::atomic<bool>(false);
}

void ReportProgress(Stage stage, double fraction) {
  if (report.fd < 0) return;
  if (stage != report.stage || report.shown < 0) {
    EndProgressLine();
    report.stage = stage;
    report.shown = -1;
  }
  const double clamped = fraction > 0 ? (fraction < 1 ? fraction : 1) : 0;  // NaN as 0
  const int percent = int(std::floor(clamped * 100));
  if (IsNews(percent)) WritePercent(percent);
}

void EndProgressLine() {
  if (report.fd < 0 || !report.terminal || !report.lineOpen->exchange(false)) return;
  Put("\n", 1);
}
