// Strips coded on several threads and handed out in order.
#ifndef ZEM_CLI_ORDERED_STRIPS_H
#define ZEM_CLI_ORDERED_STRIPS_H

#include "tiff/strip_coder.h"

#include <cstdint>
#include <functional>
#include <string>

// Codes every strip of `page` on `threads` threads (1: on the calling
// thread alone) and passes each to `write` on the calling thread, strip 0
// first. Each thread takes a run of layout.stripsPerRun strips at a time
// (a turn's rows are made a run at a time, by the thread that codes them).
// At most a run and a few strips per thread wait, coded, for their turn,
// so the memory used stays bounded whatever the picture's size. Stops at
// the first failure of coding or of `write`; false, with `reason` set,
// then.
bool CodeStripsInOrder(const OutputPage& page, const TiffLayout& layout, int threads,
                       const std::function<bool(std::uint32_t strip, const CodedStrip& coded)>& write,
                       std::string& reason);

#endif
