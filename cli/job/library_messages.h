// What the image library and its TIFF codec have to say.
#ifndef ZEM_CLI_LIBRARY_MESSAGES_H
#define ZEM_CLI_LIBRARY_MESSAGES_H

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

// While `quiet`, PrintLibraryMessage prints nothing: for a second look at a
// file whose messages the first look printed, or will print.
void SetLibraryMessagesQuiet(bool quiet);

// Routes the TIFF codec's errors into a list that TakeCodecErrors empties,
// instead of standard error. The codec's complaints about tags it does not
// know, which it makes for every TIFF the library reads, and its warnings
// are dropped.
void InstallCodecHandlers();

// The codec errors collected since the last call, joined by "; " (the
// first three, then how many more), or "".
std::string TakeCodecErrors();

// The same for the messages PrintLibraryMessage printed since the last call.
std::string TakeLibraryMessages();

#endif
