// How much memory the pictures of a run of many may hold at once.
#ifndef ZEM_CLI_MEMORY_BUDGET_H
#define ZEM_CLI_MEMORY_BUDGET_H

#include <cstdint>

// What a worker holds beside its picture and its turn: the program, the
// image library, the decoders' and writers' buffers.
const std::uint64_t kWorkerBytes = std::uint64_t(24) << 20;

// A picture whose header declares no size (a format read only whole) is
// counted as this many times its file's size.
const std::uint64_t kUndeclaredBytesPerFileByte = 8;

// `chosen` (--memory) when it is not 0; otherwise the memory the machine
// has available (MemAvailable in /proc/meminfo), or half its memory when
// that cannot be read.
std::uint64_t MemoryBudget(std::uint64_t chosen);

// What a picture is charged against the budget: its declared need (0 when
// unknown, and then `fileBytes` times kUndeclaredBytesPerFileByte) and
// kWorkerBytes.
std::uint64_t ChargeFor(std::uint64_t declaredNeed, std::uint64_t fileBytes);

#endif
