// Large pictures in huge pages: the image library takes a picture's pixels
// from malloc, and glibc's allocator asks for transparent huge pages only
// when its glibc.malloc.hugetlb tunable says so, which it reads once, as a
// process starts.
#ifndef ZEM_CLI_HUGE_PAGES_H
#define ZEM_CLI_HUGE_PAGES_H

#include <string>

// The value of GLIBC_TUNABLES that asks for huge pages on top of `current`
// (the variable's value, or null when unset); empty when the variable
// already chooses glibc.malloc.hugetlb either way, which is left alone.
std::string TunablesWithHugePages(const char* current);

// Files from this size on hold pictures whose images gain more from huge
// pages than starting the program a second time costs (about 6 ms): even
// uncompressed, such a file holds 4 MB of pixels, and a rotation makes
// images several times that.
constexpr long long kHugePagesFileBytes = 4LL << 20;

// Called in main once the arguments are read, before anything is opened or
// written: when `inputName` is a file of kHugePagesFileBytes or more, the
// kernel gives transparent huge pages only to memory that asks for them,
// and the allocator has not been told either way, runs this program again,
// with the same arguments `argv`, under GLIBC_TUNABLES extended by
// glibc.malloc.hugetlb=1; the second start finds the tunable set and goes
// on. Returns (changing nothing) wherever that cannot or need not be done:
// a small or unreadable input, huge pages always or never given, a
// privileged start whose tunables glibc ignores, or an exec that fails.
void RestartWithHugePages(char** argv, const char* inputName);

#endif
