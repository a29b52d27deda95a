// What the image library and its TIFF codec have to say.
#ifndef ZEM_CLI_LIBRARY_MESSAGES_H
#define ZEM_CLI_LIBRARY_MESSAGES_H

#include "files/tiff_handle.h"

#include <FreeImage.h>

#include <cstdio>

#include <string>

// The library's message hook: prints on the program's message stream
// (standard output, see MessageStream)
//   "\n*** <format name> Format\n<message> ***\n"
// with "(null)" for a format that has no name, and the message as plain
// text (a per-cent sign in it comes out unchanged) with its control
// characters escaped (see EscapeControls), so that bytes from a file cannot
// drive the terminal.
void PrintLibraryMessage(FREE_IMAGE_FORMAT fif, const char* message);

// While one lives, PrintLibraryMessage prints nothing; as it ends, the
// codec errors and library messages collected so far are dropped. For a
// second look at a file whose messages the first look printed, or will
// print, and for trial writes whose failure is an answer, not a fault.
class QuietLibrary {
 public:
  QuietLibrary();
  ~QuietLibrary();
  QuietLibrary(const QuietLibrary&) = delete;
  QuietLibrary& operator=(const QuietLibrary&) = delete;

  // Whether the library had anything to say while this one lived.
  bool Heard() const;

 private:
  bool wasQuiet_;
  unsigned long heardBefore_;
};

// Routes the TIFF codec's errors into a list that TakeCodecErrors empties,
// instead of standard error. The codec's complaints about tags it does not
// know, which it makes for every TIFF the library reads, and its warnings
// are dropped.
void InstallCodecHandlers();

// The errors of one of the program's own libtiff handles, gathered with the
// codec's (and sifted the same way) for TakeCodecErrors: for a look at a
// TIFF on the thread that runs the job.
class GatheredCodecErrors : public TiffErrors {
 public:
  void Note(const char* module, const char* message) override;
};

// The codec errors collected since the last call, joined by "; " (the
// first three, then how many more), or "".
std::string TakeCodecErrors();

// The same for the messages PrintLibraryMessage printed since the last call.
std::string TakeLibraryMessages();

#endif
