#include "batch/picture_slot.h"

#include "process/conclusion.h"
#include "process/worker.h"
#include "text/report.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

void CloseIf(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Copies what the worker printed on its standard output, each line after
// `prefix`.
void PassOnLines(int lines, const std::string& prefix) {
  std::string text;
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t got = pread(lines, buffer, sizeof buffer, at);
    if (got <= 0) break;
    text.append(buffer, std::size_t(got));
    at += got;
  }
  for (std::size_t from = 0; from < text.size();) {
    std::size_t to = text.find('\n', from);
    to = to == std::string::npos ? text.size() : to + 1;
    std::fputs(prefix.c_str(), MessageStream());
    std::fwrite(text.data() + from, 1, to - from, MessageStream());
    from = to;
  }
}

}  // namespace

PictureSlot::~PictureSlot() {
  CloseIf(errors);
  CloseIf(lines);
  CloseIf(gate);
  if (progress) munmap(progress, sizeof(Progress));
}

void PictureSlot::AddDescriptors(std::vector<int>& fds) const {
  for (int fd : {input.Descriptor(), output.Descriptor(), errors, lines, gate}) {
    if (fd >= 0) fds.push_back(fd);
  }
}

bool StartPicture(PictureSlot& slot, const BatchSetting& setting, const std::vector<int>& others) {
  RunRequest& request = slot.request;
  request.options = *setting.options;
  request.inputName = slot.item.input.c_str();
  request.outputName = slot.item.output.c_str();
  request.outputFormat = setting.format;
  std::string reason;
  if (!slot.input.Open(request.inputName, reason)) return ReportFailure(request.inputName, reason), false;
  if (!MayReplace(slot.item.output, reason) || !slot.output.Create(slot.item.output, reason)) {
    return ReportFailure(request.outputName, reason), false;
  }
  slot.progress = MakeSharedProgress();
  int sockets[2] = {-1, -1};
  if (!slot.progress || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    return ReportFailure(request.inputName, std::string("cannot start: ") + std::strerror(errno)), false;
  }
  slot.gate = sockets[0];
  slot.errors = MakeErrorCapture();
  slot.lines = MakeErrorCapture();
  PictureJob job{request.inputName,        slot.input.Descriptor(), request.outputName, request.outputFormat,
                 slot.output.Descriptor(), setting.options,         sockets[1]};
  std::vector<int> closed = others;
  closed.push_back(sockets[0]);
  slot.worker = StartWorker(job, *slot.progress, slot.errors, slot.lines, closed);
  const int error = errno;
  close(sockets[1]);
  if (slot.worker < 0)
    return ReportFailure(request.inputName, std::string("cannot start: ") + std::strerror(error)), false;
  slot.clock.emplace(slot.input.Bytes(), setting.fixedBound, setting.fixedSeconds);
  return true;
}

bool ReadNeed(PictureSlot& slot) {
  const ssize_t got = read(slot.gate, &slot.need, sizeof slot.need);
  slot.told = got == ssize_t(sizeof slot.need);
  return slot.told;
}

void Grant(PictureSlot& slot, int threads, std::uint64_t charge) {
  const std::int32_t granted = threads;
  slot.granted = true;
  slot.threads = threads;
  slot.charged = charge;
  slot.clock->Restart();  // waiting for its turn is not reading
  if (write(slot.gate, &granted, sizeof granted) != ssize_t(sizeof granted)) {
    // The worker is gone; its end is seen as it is reaped.
  }
}

void ReadThreadsBack(PictureSlot& slot) {
  char done = 0;
  if (read(slot.gate, &done, sizeof done) != 1) {
    // The worker is gone, and its threads with it.
  }
  slot.threadsBack = true;
}

int FinishPicture(PictureSlot& slot, const Ending& ending, const std::string& prefix, int signals) {
  const bool done = ending.kind == Ending::kExited && ending.code == 0 && slot.progress->status == 0;
  if (done) {
    // The worker flushed its result to disk before it ended (see
    // RunPictureJob), all the workers at once; the supervisor flushing it
    // again, one after the other, would wait for the disk each time.
    slot.output.TakeAsFlushed();
    PassOnLines(slot.lines, prefix);
  }
  return Conclude(ending, *slot.progress, slot.request, slot.output, slot.errors, signals);
}
