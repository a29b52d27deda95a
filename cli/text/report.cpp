/*
 * Failures and warnings go straight to stderr, but only once stdout is flushed and an open
 * progress line is ended, so that lines sharing a terminal keep their order. Other messages use a
 * stream that can be switched from stdout to stderr.
 */
#include "text/report.h"

#include "text/progress_report.h"
#include "text/shown_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

const char kStandardOutput[] = "standard output";

namespace {
std::FILE* messages = nullptr;  // null for standard output
}  // namespace

std::FILE* MessageStream() { return messages ? messages : stdout; }

void SendMessagesToStandardError() { messages = stderr; }

int ReportFailure(const std::string& name, const std::string& reason) {
  std::fflush(stdout);
  EndProgressLine();
  std::fprintf(stderr, "zem_rot: %s: %s\n", ShowName(name).c_str(), reason.c_str());
  return kStatusFailed;
}

void ReportWarning(const std::string& name, const std::string& text) {
  std::fflush(stdout);
  EndProgressLine();
  std::fprintf(stderr, "zem_rot: %s: warning: %s\n", ShowName(name).c_str(), text.c_str());
}

bool FlushStandardOutput(std::string& reason) {
  // Cleared because ferror may recall a write that failed earlier while this flush sets nothing;
  // EIO then stands in.
  errno = 0;
  const bool flushed = std::fflush(MessageStream()) == 0;
  if (flushed && !std::ferror(MessageStream())) return true;
  reason = std::string("cannot write: ") + std::strerror(errno ? errno : EIO);
  return false;
}
