// The program's own lines on standard error, and standard output's health.
#ifndef ZEM_CLI_REPORT_H
#define ZEM_CLI_REPORT_H

#include <cstdio>
#include <string>

const int kStatusFailed = 1;

// Prints "zem_rot: <name>: <reason>" on standard error, after whatever
// standard output holds, with the name shown safely (see ShowName), and
// on a line of its own after an unfinished progress line.
// Returns kStatusFailed.
int ReportFailure(const std::string& name, const std::string& reason);

// Prints "zem_rot: <name>: warning: <text>".
void ReportWarning(const std::string& name, const std::string& text);

// Where the program's messages go: the angle line, the usage and the
// library's framed messages. Standard output, unless it carries the
// picture itself (-o -), when SendMessagesToStandardError has made it
// standard error.
std::FILE* MessageStream();
void SendMessagesToStandardError();

// Flushes the message stream (standard output). False, with `reason` set, when this or any
// earlier write to it failed (a full disk, a closed pipe).
bool FlushStandardOutput(std::string& reason);

// The name under which failures of standard output are reported.
extern const char kStandardOutput[];

#endif
