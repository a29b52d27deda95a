// The terminating signals: which ones the supervisor waits for, and how it
// ends by one.
#ifndef ZEM_CLI_SIGNALS_H
#define ZEM_CLI_SIGNALS_H

#include <signal.h>

#include <string>

// What the supervisor waits for: the terminating signals that were not
// ignored at the start, the worker's end, and a continue after a stop.
sigset_t WatchedSignals();

// Ends this process by `signal`, as if it had never been caught, without
// leaving a core file for the signals whose default makes one.
[[noreturn]] void DieOf(int signal);

// The signal's description and name, as "Segmentation fault, SIGSEGV".
std::string SignalText(int signal);

#endif
