// What a picture of a run of many needs before it may be decoded: memory
// and threads are shared out by the supervisor, which asks each worker for
// its picture's need and answers with the threads it may use.
#ifndef ZEM_CLI_PICTURE_NEED_H
#define ZEM_CLI_PICTURE_NEED_H

#include "files/descriptor_stream.h"
#include "options/run_options.h"

#include <cstdint>

// What the worker tells the supervisor about its picture.
struct PictureNeed {
  std::uint64_t bytes = 0;   // memory for the decoded picture and its turn; 0 when the header says nothing
  std::uint64_t pixels = 0;  // what the header declares; 0 when not known
};

// The need of the picture in `input`, read from its header alone (the
// library's reader without pixels) and the engine's plan of the turn at
// `threads` threads (ZEM_PlanTurn: what it holds beside the picture, a
// crop's window included). A page straightened by its own skew is counted
// as turned by 45 degrees more, about the largest canvas a skew gives.
// The stream is rewound.
PictureNeed NeedOf(DescriptorStream& input, const RunOptions& options, int threads);

// Sends `need` on the socket `gate` and waits for the supervisor's answer:
// the threads this picture may use. False when the supervisor is gone.
bool AwaitTurn(int gate, const PictureNeed& need, int& threads);

// Tells the supervisor on `gate` that the picture's threads are done with
// (what is left is to wait for the disk), so that another picture may have
// them; its memory is held until the worker ends.
void GiveBackThreads(int gate);

#endif
