// One picture of a run of many, from its worker's start to its result's
// name: the files, the worker and what it told of its need.
#ifndef ZEM_CLI_PICTURE_SLOT_H
#define ZEM_CLI_PICTURE_SLOT_H

#include "batch/result_names.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "job/picture_need.h"
#include "process/supervisor.h"
#include "process/watch.h"
#include "process/worker_state.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

struct PictureSlot {
  PictureSlot() = default;
  ~PictureSlot();
  PictureSlot(const PictureSlot&) = delete;
  PictureSlot& operator=(const PictureSlot&) = delete;

  BatchItem item;
  RunRequest request;
  InputFile input;
  OutputFile output;
  Progress* progress = nullptr;  // shared with the worker
  int errors = -1, lines = -1;   // captures of the worker's standard error and output
  int gate = -1;                 // the socket on which it tells its need and awaits its turn
  pid_t worker = -1;
  bool told = false, granted = false;
  bool threadsBack = false;  // the worker is done with its threads (or gone)
  PictureNeed need;
  std::uint64_t charged = 0;  // bytes held against the budget once granted
  int threads = 0;
  std::optional<ReadingClock> clock;
  StoppedClock stopped;

  // The descriptors the other pictures' workers must not keep.
  void AddDescriptors(std::vector<int>& fds) const;
};

// What every picture of the run shares.
struct BatchSetting {
  const RunOptions* options;  // the run's choices (without the list of inputs)
  FREE_IMAGE_FORMAT format;   // of every result
  bool fixedBound = false;    // the reading bound set in the environment
  double fixedSeconds = 0;
};

// Opens the input, makes its result's unnamed file and starts its worker,
// which closes `others`. False after the line that says why.
bool StartPicture(PictureSlot& slot, const BatchSetting& setting, const std::vector<int>& others);

// Reads the need the worker told on its gate. False when it is gone.
bool ReadNeed(PictureSlot& slot);

// Lets the worker go on with `threads` threads.
void Grant(PictureSlot& slot, int threads, std::uint64_t charge);

// Reads the granted worker's word on its gate that it is done with its
// threads (see GiveBackThreads), or its end, and notes it.
void ReadThreadsBack(PictureSlot& slot);

// Concludes the picture whose worker ended as `ending` says: its lines
// passed on (standard output's each after `prefix`), its result given its
// name. Returns its status.
int FinishPicture(PictureSlot& slot, const Ending& ending, const std::string& prefix, int signals);

#endif
