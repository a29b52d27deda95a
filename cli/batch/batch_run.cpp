#include "batch/batch_run.h"

#include "batch/batch_progress.h"
#include "batch/input_list.h"
#include "batch/memory_budget.h"
#include "batch/picture_slot.h"
#include "batch/result_names.h"
#include "job/output_format.h"
#include "job/thread_count.h"
#include "process/run_limits.h"
#include "process/sandbox.h"
#include "process/signals.h"
#include "text/report.h"
#include "text/shown_text.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// Pictures of fewer pixels are turned on one thread each: for them a
// thread of its own per picture is faster than sharing one turn.
const std::uint64_t kSmallPixels = 4000000;
// How often held-stopped workers are looked for, in milliseconds.
const int kStopCheckMilliseconds = 500;

bool MakeFolder(const std::string& folder, std::string& reason) {
  struct stat file;
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    reason = std::string("cannot make the folder: ") + std::strerror(errno);
    return false;
  }
  if (stat(folder.c_str(), &file) != 0 || !S_ISDIR(file.st_mode)) {
    reason = "is not a folder";
    return false;
  }
  return true;
}

bool Exists(const std::string& name) {
  struct stat file;
  return stat(name.c_str(), &file) == 0;
}

class Batch {
 public:
  Batch(std::vector<BatchItem> items, const BatchSetting& setting, int threads, std::uint64_t budget, bool many,
        PictureCount& count)
      : items_(std::move(items)), setting_(setting), threads_(threads), budget_(budget), many_(many), count_(count) {}

  // Runs every picture; the number that failed.
  int Run(int signals);

 private:
  bool StartAhead();
  void GrantWhatFits();
  int ThreadsFor(const PictureSlot& slot) const;
  // Waits for news, not at all when `hurry`; false when a terminating
  // signal came (in `signal`).
  bool Wait(int signals, bool hurry, int& signal);
  void Reap(int signals);
  void Finish(std::size_t index, const Ending& ending, int signals);
  void WatchBounds(int signals);
  void StopAll();

  std::vector<BatchItem> items_;
  const BatchSetting& setting_;
  const int threads_;
  const std::uint64_t budget_;
  const bool many_;
  PictureCount& count_;
  int signals_ = -1;  // the supervisor's, which no worker keeps
  std::size_t next_ = 0;
  std::deque<std::unique_ptr<PictureSlot>> slots_;  // in the order of the list
  int threadsInUse_ = 0;  // of the granted pictures that still use them
  int atWork_ = 0;        // granted pictures not yet ended
  std::uint64_t memoryInUse_ = 0;
  int failed_ = 0;
  std::chrono::steady_clock::time_point lastStopCheck_ = std::chrono::steady_clock::now();
};

int Batch::Run(int signals) {
  signals_ = signals;
  while (next_ < items_.size() || !slots_.empty()) {
    // The pictures that can go first: a worker that ended leaves its
    // threads to one that waits, and only then are more workers started.
    GrantWhatFits();
    const bool more = StartAhead();
    if (slots_.empty()) continue;
    int signal = 0;
    if (!Wait(signals, more, signal)) {
      StopAll();
      if (signal == SIGPIPE) return failed_ + ReportFailure(kStandardOutput, "the pipe was closed (SIGPIPE)");
      DieOf(signal);
    }
    Reap(signals);
    WatchBounds(signals);
  }
  return failed_;
}

// Starts the worker of the next picture while fewer wait for their turn
// than there are threads, so that one is ready whenever another ends, even
// when several end at once; a worker takes a few milliseconds to start and
// read its picture's header. A small budget has fewer wait, each counted
// as a worker's own memory. True when another may be started at once.
bool Batch::StartAhead() {
  const std::uint64_t workers = budget_ / kWorkerBytes;
  const std::size_t ahead = std::size_t(std::max<std::uint64_t>(2, std::min<std::uint64_t>(threads_, workers)));
  std::size_t waiting = 0;
  for (const auto& slot : slots_) waiting += slot->granted ? 0 : 1;
  const auto room = [&] { return waiting < ahead && next_ < items_.size(); };
  while (room()) {
    auto slot = std::make_unique<PictureSlot>();
    slot->item = items_[next_++];
    std::vector<int> others = {signals_};
    for (const auto& other : slots_) other->AddDescriptors(others);
    if (!StartPicture(*slot, setting_, others)) {
      ++failed_;
      count_.Done(true);
      continue;
    }
    slots_.push_back(std::move(slot));
    ++waiting;
    break;  // the others after a look at the workers
  }
  return room();
}

int Batch::ThreadsFor(const PictureSlot& slot) const {
  if (slot.need.pixels < kSmallPixels) return 1;
  std::size_t left = items_.size() - next_;
  for (const auto& other : slots_) left += other->granted ? 0 : 1;
  const int sharing = int(std::min<std::size_t>(std::size_t(threads_), std::max<std::size_t>(left, 1)));
  return std::max(1, std::min(threads_ - threadsInUse_, threads_ / sharing));
}

// Lets the waiting pictures go, in the list's order, while each fits
// beside those at work; one that fits nothing goes when none is at work.
// A worker that has not told its need yet holds up none after it.
void Batch::GrantWhatFits() {
  for (auto& slot : slots_) {
    if (slot->granted || !slot->told) continue;
    const int threads = ThreadsFor(*slot);
    const std::uint64_t charge = ChargeFor(slot->need.bytes, slot->input.Bytes());
    const bool alone = atWork_ == 0;
    if (!alone && (threadsInUse_ + threads > threads_ || memoryInUse_ + charge > budget_)) return;
    Grant(*slot, threads, charge);
    threadsInUse_ += threads;
    memoryInUse_ += charge;
    ++atWork_;
  }
}

bool Batch::Wait(int signals, bool hurry, int& signal) {
  // The gates that have news to tell: a worker's need, or that a granted
  // worker is done with its threads.
  std::vector<pollfd> ready{{signals, POLLIN, 0}};
  std::vector<PictureSlot*> telling;
  for (const auto& slot : slots_) {
    if (slot->told && (!slot->granted || slot->threadsBack)) continue;
    ready.push_back({slot->gate, POLLIN, 0});
    telling.push_back(slot.get());
  }
  int timeout = hurry ? 0 : kStopCheckMilliseconds;
  for (const auto& slot : slots_) {
    const double bound =
        slot->granted && slot->progress->stage <= Progress::kReading ? slot->clock->Bound(*slot->progress) : 0;
    if (bound > 0) timeout = std::min(timeout, std::max(0, int(std::ceil((bound - slot->clock->Elapsed()) * 1000))));
  }
  poll(ready.data(), ready.size(), timeout);
  signalfd_siginfo info;
  while (read(signals, &info, sizeof info) == ssize_t(sizeof info)) {
    const int got = int(info.ssi_signo);
    if (got == SIGCONT) {
      for (auto& slot : slots_) {
        slot->clock->Restart();
        slot->stopped.Restart();
      }
    } else if (got != SIGCHLD) {
      signal = got;
      return false;
    }
  }
  for (std::size_t k = 0; k < telling.size(); ++k) {
    PictureSlot& slot = *telling[k];
    if (!(ready[k + 1].revents & (POLLIN | POLLHUP))) continue;
    if (!slot.told) {
      ReadNeed(slot);
    } else {
      ReadThreadsBack(slot);
      threadsInUse_ -= slot.threads;
    }
  }
  return true;
}

void Batch::Reap(int signals) {
  for (;;) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid <= 0) return;
    for (std::size_t k = 0; k < slots_.size(); ++k) {
      if (slots_[k]->worker != pid) continue;
      const Ending ending = WIFEXITED(status) ? Ending{Ending::kExited, WEXITSTATUS(status), 0}
                                              : Ending{Ending::kSignalled, WTERMSIG(status), 0};
      Finish(k, ending, signals);
      break;
    }
  }
}

void Batch::Finish(std::size_t index, const Ending& ending, int signals) {
  PictureSlot& slot = *slots_[index];
  count_.EndLine();
  const std::string prefix = many_ ? ShowName(slot.item.input) + ": " : "";
  const bool failed = FinishPicture(slot, ending, prefix, signals) != 0;
  failed_ += failed ? 1 : 0;
  if (slot.granted) {
    threadsInUse_ -= slot.threadsBack ? 0 : slot.threads;
    memoryInUse_ -= slot.charged;
    --atWork_;
  }
  slots_.erase(slots_.begin() + std::ptrdiff_t(index));
  count_.Done(failed);
}

// Ends the pictures that read for longer than their bound, or that are
// held stopped from outside, as a run of one does.
void Batch::WatchBounds(int signals) {
  const auto now = std::chrono::steady_clock::now();
  const bool checkStops = now - lastStopCheck_ >= std::chrono::milliseconds(kStopCheckMilliseconds);
  if (checkStops) lastStopCheck_ = now;
  for (std::size_t k = 0; k < slots_.size(); ++k) {
    PictureSlot& slot = *slots_[k];
    if (!slot.granted) continue;
    const double bound = slot.progress->stage <= Progress::kReading ? slot.clock->Bound(*slot.progress) : 0;
    Ending ending{Ending::kExited, 0, 0};
    if (bound > 0 && slot.clock->Elapsed() >= bound) {
      ending = {Ending::kTimedOut, 0, bound};
    } else if (checkStops) {
      slot.stopped.Note(IsStopped(slot.worker));
      if (slot.stopped.Seconds() <= kHeldStoppedSeconds) continue;
      ending = {Ending::kHeldStopped, 0, 0};
    } else {
      continue;
    }
    StopWorker(slot.worker);
    Finish(k--, ending, signals);
  }
}

void Batch::StopAll() {
  for (auto& slot : slots_) StopWorker(slot->worker);
  slots_.clear();
}

// The inputs to turn, their results named and checked; false after the
// line that says why nothing can be done.
bool PlanItems(const RunOptions& run, std::vector<BatchItem>& items, int& total, int& skipped) {
  std::vector<std::string> inputs;
  std::string reason;
  if (!ReadInputList(run, inputs, reason))
    return ReportFailure(run.inputsFrom.empty() ? "the command line" : run.inputsFrom, reason), false;
  items = ItemsFor(ShardOf(inputs, run.shard, run.shards), run.outDir, run.format.empty() ? "tif" : run.format);
  std::string name;
  if (!CheckResultNames(items, name, reason)) return ReportFailure(name, reason), false;
  total = int(items.size());
  if (run.skipExisting) {
    const auto kept =
        std::remove_if(items.begin(), items.end(), [](const BatchItem& item) { return Exists(item.output); });
    skipped = int(items.end() - kept);
    items.erase(kept, items.end());
  }
  return true;
}

}  // namespace

int RunBatch(const RunOptions& run) {
  const std::string ending = run.format.empty() ? "tif" : run.format;
  BatchSetting setting{nullptr, FIF_TIFF};
  std::string reason;
  if (!ChooseOutputFormat(("result." + ending).c_str(), false, setting.format, reason)) {
    return ReportFailure("--format=" + ending, reason);
  }
  if (!ReadTimeoutFromEnvironment(setting.fixedBound, setting.fixedSeconds, reason)) {
    return ReportFailure(kReadTimeoutVariable, reason);
  }
  std::vector<BatchItem> items;
  int total = 0, skipped = 0;
  if (!PlanItems(run, items, total, skipped)) return kStatusFailed;
  if (!MakeFolder(run.outDir, reason)) return ReportFailure(run.outDir, reason);
  RunOptions shared = run;
  shared.inputs.clear();
  setting.options = &shared;

  const sigset_t watched = WatchedSignals();
  sigprocmask(SIG_BLOCK, &watched, nullptr);
  const int signals = signalfd(-1, &watched, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signals < 0) return ReportFailure(run.outDir, std::string("cannot watch the run: ") + std::strerror(errno));
  PictureCount count(run.progress, isatty(STDERR_FILENO) == 1, int(items.size()));
  PrepareWorkerFilter();
  Batch batch(std::move(items), setting, ThreadCount(run.threads), MemoryBudget(run.memory), total > 1, count);
  const int failed = batch.Run(signals);
  count.EndLine();
  const int turned = total - skipped - failed;
  std::string flushed;
  const bool written = FlushStandardOutput(flushed);
  std::fprintf(stderr, "zem_rot: %d turned, %d failed, %d skipped\n", turned, failed, skipped);
  if (!written) return ReportFailure(kStandardOutput, flushed);
  return failed > 0 ? kStatusFailed : 0;
}
