/*
 * Builds the signal set that the supervisor blocks and reads through a signalfd, ends the process
 * by a chosen signal, and words signals for messages.
 */
#include "process/signals.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace {

const int kTerminatingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                                   SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPIPE};

bool IsIgnored(int signal) {
  struct sigaction action;
  return sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

sigset_t WatchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kTerminatingSignals) {
    // Under nohup, for example, SIGHUP is left out and stays ignored.
    if (!IsIgnored(signal)) sigaddset(&set, signal);
  }
  sigaddset(&set, SIGCHLD);
  sigaddset(&set, SIGCONT);
  return set;
}

void DieOf(int signal) {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  std::signal(signal, SIG_DFL);
  // If the signal is blocked, it stays pending until the unblocking below delivers it; _exit is
  // reached only if the process survives that.
  raise(signal);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  _exit(128 + signal);
}

std::string SignalText(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  std::string text = strsignal(signal);
  if (abbreviation) text += std::string(", SIG") + abbreviation;
  return text;
}
