/*
 * Derives a run's time and memory bounds from the environment, the input's size and the process's
 * own resource limits. The environment parsers return false with a reason and leave reporting to
 * the caller. LimitWorkingProcess changes the address-space limit that MemoryLimitBytes reads, so
 * a worker that records its limit must call them in that order.
 */
#include "process/run_limits.h"

#include "process/sanitizer_allowances.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

const char kReadTimeoutVariable[] = "ZEM_ROT_READ_TIMEOUT";
const char kStandardInputCapVariable[] = "ZEM_ROT_STDIN_LIMIT";

namespace {

const double kBaseSeconds = 5.0;
const double kBytesPerSecond = 1e6;
const double kPixelsPerSecond = 1e6;
const double kMostPixelsPerByte = 2000.0;
const double kPagesPerSecond = 100.0;

}  // namespace

double ReadingBoundSeconds(std::uint64_t fileBytes, std::uint64_t declaredPixels, unsigned pages) {
  // A 1000-byte file that declares 100 million pixels is credited with 2 million, so its bound is
  // about 7 s, not 105 s.
  const double credible = std::min(double(declaredPixels), kMostPixelsPerByte * double(fileBytes));
  return kBaseSeconds + double(fileBytes) / kBytesPerSecond + credible / kPixelsPerSecond +
         double(pages) / kPagesPerSecond;
}

bool ReadTimeoutFromEnvironment(bool& given, double& seconds, std::string& reason) {
  const char* text = std::getenv(kReadTimeoutVariable);
  given = text != nullptr;
  if (!given) return true;
  char* end = nullptr;
  // strtod leaves errno alone on success, so an older error would otherwise reject a good value.
  errno = 0;
  seconds = std::strtod(text, &end);
  // strtod also accepts "inf" and "nan", hence the finite check; an empty value stops at end ==
  // text.
  if (end == text || *end != '\0' || errno != 0 || !std::isfinite(seconds) || seconds < 0) {
    reason = "give a number of seconds that reading a picture may take (0 for no limit)";
    return false;
  }
  return true;
}

bool StandardInputCap(std::uint64_t& bytes, std::string& reason) {
  bytes = kDefaultStandardInputCap;
  if (const char* text = std::getenv(kStandardInputCapVariable)) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long number = std::strtoull(text, &end, 10);
    int shift = 0;
    // A longer suffix such as "KB" leaves shift at 0 with text remaining, and so fails below.
    if (end != text && *end && !end[1]) shift = *end == 'K' ? 10 : *end == 'M' ? 20 : *end == 'G' ? 30 : -1;
    // strtoull skips leading spaces and wraps "-1" to a huge value; requiring a digit first
    // refuses both.
    const bool whole = end != text && (*end == '\0' || shift > 0) && text[0] >= '0' && text[0] <= '9';
    // With K, numbers above 2^54 - 1 would lose their top bits in the shift.
    if (!whole || errno != 0 || number == 0 || (shift > 0 && number > (~0ull >> shift))) {
      reason = "give the most bytes that standard input may carry, as a number, or with K, M or G after it";
      return false;
    }
    bytes = std::uint64_t(number) << shift;
  }
  const std::uint64_t memory = MemoryLimitBytes();
  // Zero means no limit here and must not enter the minimum.
  if (memory > 0) bytes = std::min(bytes, memory);
  return true;
}

std::uint64_t MemoryLimitBytes() {
  rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return limit.rlim_cur;
}

void LimitWorkingProcess() {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  if (SanitizerLiftsMemoryCap()) return;
  rlimit space;
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0 && getrlimit(RLIMIT_AS, &space) == 0) {
    const rlim_t machine = rlim_t(pages) * rlim_t(pageSize);
    if (space.rlim_cur == RLIM_INFINITY || space.rlim_cur > machine) {
      // A soft limit above the hard one would make setrlimit fail.
      space.rlim_cur = space.rlim_max == RLIM_INFINITY ? machine : std::min(machine, space.rlim_max);
      setrlimit(RLIMIT_AS, &space);
    }
  }
}
