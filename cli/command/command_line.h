// What the command line asks for, read in one place: the operands and
// every option's value checked and in RunOptions, or the first misuse.
#ifndef ZEM_CLI_COMMAND_LINE_H
#define ZEM_CLI_COMMAND_LINE_H

#include "options/run_options.h"

#include <string>

struct CommandLine {
  enum class Request {
    kRun,  // turn `run.input` by `run.angle`
    kHelp,
    kVersion,
    kMisuse,    // `complaint` says what is wrong; the usage follows it
    kBadAngle,  // `complaint` is the angle's refusal, `angleComplaint` its line for standard error
  };
  Request request = Request::kRun;
  std::string complaint;
  std::string angleComplaint;  // "angle: '30deg' is not an angle; give ..."
  RunOptions run;

  // The picture goes to standard output (-o -), --quiet keeps it empty on
  // success, or it carries the skews or the quarter turns alone
  // (--find-skew, --find-orientation): every message, the
  // usage and the help go to standard error.
  bool MessagesToStandardError() const {
    return run.WritesStandardOutput() || run.quiet || run.skew == SkewUse::kFind || run.skew == SkewUse::kFindUp;
  }
};

// Reads `argv` as the program takes it. Exactly two arguments whose second
// reads as an angle (a number, or one with a decimal comma) are the input
// and the angle, whatever the first begins with. Any other command line is
// read for options in GNU order (see ScanCommandLine), and then takes:
// the input alone with --find-skew; the input and, if wanted, an angle to
// add with --deskew; the input and the angle otherwise.
CommandLine ReadCommandLine(int argc, char** argv);

#endif
