/*
 * Replaces the global operator new and delete with malloc and free, and keeps a running total of
 * the bytes held and its highest value. Each block remembers what was counted for it, so releasing
 * it takes off exactly that, even after counting has stopped. The totals are changed and read
 * under one mutex, and bytes reported through Add go into the same sums.
 */
#include "support/counted_memory.h"

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

bool counting = false;
long long held = 0, peak = 0;
std::mutex guard;  // the engine's threads take and give memory at once

// Every block carries in front of it the bytes it counted (0 when counting
// was off).
constexpr std::size_t kHeader = alignof(std::max_align_t);

// The header is as wide as the strictest ordinary alignment, so the pointer handed out stays as
// well aligned as malloc's own.
void* Take(std::size_t size) {
  char* block = static_cast<char*>(std::malloc(size + kHeader));
  if (!block) return nullptr;
  const std::size_t counted = counting ? size : 0;
  *reinterpret_cast<std::size_t*>(block) = counted;
  counted_memory::Add(static_cast<long long>(counted));
  return block + kHeader;
}

void Give(void* pointer) {
  // Deleting null is allowed, and there is no header to read.
  if (!pointer) return;
  char* block = static_cast<char*>(pointer) - kHeader;
  {
    const std::lock_guard<std::mutex> lock(guard);
    // Not tied to `counting`: a block taken while it was off carries 0 and changes nothing.
    held -= static_cast<long long>(*reinterpret_cast<std::size_t*>(block));
  }
  std::free(block);
}

}  // namespace

namespace counted_memory {

void Start() {
  const std::lock_guard<std::mutex> lock(guard);
  held = peak = 0;
  counting = true;
}
void Stop() { counting = false; }
void Resume() { counting = true; }
void Add(long long bytes) {
  const std::lock_guard<std::mutex> lock(guard);
  held += bytes;
  if (held > peak) peak = held;
}
unsigned long long Peak() {
  const std::lock_guard<std::mutex> lock(guard);
  return static_cast<unsigned long long>(peak);
}

}  // namespace counted_memory

void* operator new(std::size_t size) {
  if (void* block = Take(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* block = Take(size)) return block;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void operator delete(void* pointer) noexcept { Give(pointer); }
void operator delete[](void* pointer) noexcept { Give(pointer); }
// The size passed in is not needed, as the header holds the counted bytes.
void operator delete(void* pointer, std::size_t) noexcept { Give(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Give(pointer); }
