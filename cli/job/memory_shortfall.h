// Whether a picture its header declares can be held under the run's memory
// limit, said in words when it cannot.
#ifndef ZEM_CLI_MEMORY_SHORTFALL_H
#define ZEM_CLI_MEMORY_SHORTFALL_H

#include "job/progress.h"

#include <cstdint>
#include <string>

// When `picture` cannot fit under the memory limit `limit` (bytes, 0 for
// none) beside what this process already uses, one sentence saying so with
// the sizes; otherwise "".
std::string MemoryShortfall(const DeclaredPicture& picture, std::uint64_t limit);

// Opens what MemoryShortfall reads of this process, for a process that will
// be allowed to open nothing later. Call it in that process (after a fork).
void PrepareMemoryShortfall();

#endif
