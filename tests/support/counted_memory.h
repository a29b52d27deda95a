// For binaries linked with support/counted_memory.cpp, which replaces
// operator new and delete: the bytes held through them while counting is
// on, together with any the binary adds of its own (images' pixel blocks),
// and the most held at once.
#ifndef ZEM_TESTS_COUNTED_MEMORY_H
#define ZEM_TESTS_COUNTED_MEMORY_H

namespace counted_memory {

// Starts counting from zero; stops (what is held stays counted until
// released), and goes on again.
void Start();
void Stop();
void Resume();
// Bytes held by other means, taken (positive) or given back (negative).
void Add(long long bytes);
unsigned long long Peak();

}  // namespace counted_memory

#endif
