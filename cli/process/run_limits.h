// How long reading may take and how much memory a run may use: the bounds
// that the supervising process applies to the working one.
#ifndef ZEM_CLI_RUN_LIMITS_H
#define ZEM_CLI_RUN_LIMITS_H

#include <cstdint>
#include <string>

// The environment variable that sets the reading bound, in seconds.
extern const char kReadTimeoutVariable[];

// Seconds that reading a file of `fileBytes` may take before it counts as
// a hang: 5 s, plus 1 s per MB of file, plus 1 s per million pixels that its
// headers declare, counting at most 2000 pixels per byte of file (about the
// most that any compression packs, so a small file cannot buy itself a long
// bound), plus 1 s per 100 `pages` of a multi-page file. The library reads
// ordinary pictures 25 to 140 times faster than that (WebP, JPEG 2000 and
// EXR at 25 to 40 million pixels a second, PNG faster), and small pages
// of a TIFF at several thousand a second.
double ReadingBoundSeconds(std::uint64_t fileBytes, std::uint64_t declaredPixels, unsigned pages);

// Reads kReadTimeoutVariable: false, with `reason` set, when it is set but
// not a number of seconds. `given` tells whether it is set; `seconds` is
// then its value, 0 meaning no bound.
bool ReadTimeoutFromEnvironment(bool& given, double& seconds, std::string& reason);

// The environment variable that sets the most bytes taken from standard
// input, and that cap when it is not set: 1 GiB.
extern const char kStandardInputCapVariable[];
const std::uint64_t kDefaultStandardInputCap = std::uint64_t(1) << 30;

// The most bytes of a picture taken from standard input: the value of
// kStandardInputCapVariable (bytes, or with K, M or G for KiB, MiB, GiB),
// else kDefaultStandardInputCap, and never more than the address-space
// limit (ulimit -v), which a file held in memory would not count against.
// False, with `reason` set, when the variable is set but not a size.
bool StandardInputCap(std::uint64_t& bytes, std::string& reason);

// The address-space limit of this process in bytes, or 0 for none.
std::uint64_t MemoryLimitBytes();

// For the working process: no core files (a crash on a hostile file would
// leave one in the user's folder), and, unless the user set a lower limit,
// no more address space than the machine has memory, so that a runaway
// allocation fails instead of pushing the machine into swap. Builds with
// AddressSanitizer, which reserves terabytes of address space, get no
// memory limit (see sanitizer_allowances.h).
void LimitWorkingProcess();

#endif
