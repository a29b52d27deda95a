#include "job/library_messages.h"

#include "text/report.h"
#include "text/shown_text.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

const int kErrorsShown = 3;  // the rest are counted, so the line stays readable

// Messages noted since they were last taken: the first few in full, the
// rest counted.
struct Collected {
  std::string text;
  int count = 0;

  void Add(const std::string& message) {
    if (++count > kErrorsShown) return;
    if (!text.empty()) text += "; ";
    text += message;
  }
  std::string Take() {
    std::string taken;
    taken.swap(text);
    if (count > kErrorsShown) taken += "; and " + std::to_string(count - kErrorsShown) + " more";
    count = 0;
    return taken;
  }
};

Collected codecErrors, libraryMessages;
bool messagesQuiet = false;
unsigned long quietMessages = 0;  // messages not printed, ever

void NoteCodecText(const char* module, const char* text) {
  // Asked by the library for every EXIF tag it knows, the codec reports each
  // tag that this TIFF build does not register: noise, not a fault.
  if (module && std::strcmp(module, "TIFFFieldWithTag") == 0 && std::strstr(text, "unknown tag")) { return; }
  // The codec puts the file name first, which the library leaves empty.
  const char* message = std::strncmp(text, ": ", 2) == 0 ? text + 2 : text;
  codecErrors.Add((module && *module ? std::string(module) + ": " : std::string()) + EscapeControls(message));
}

void NoteCodecError(const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  NoteCodecText(module, text);
}

void IgnoreCodecWarning(const char*, const char*, va_list) {}

}  // namespace

void PrintLibraryMessage(FREE_IMAGE_FORMAT fif, const char* message) {
  if (messagesQuiet) {
    ++quietMessages;
    return;
  }
  const char* name = FreeImage_GetFormatFromFIF(fif);
  const std::string text = EscapeControls(message ? message : "");
  libraryMessages.Add(text);
  std::FILE* out = MessageStream();
  std::fputs("\n*** ", out);
  std::fprintf(out, "%s Format\n", name ? name : "(null)");
  std::fputs(text.c_str(), out);
  std::fputs(" ***\n", out);
}

QuietLibrary::QuietLibrary() : wasQuiet_(messagesQuiet), heardBefore_(quietMessages) { messagesQuiet = true; }

bool QuietLibrary::Heard() const { return quietMessages != heardBefore_; }

QuietLibrary::~QuietLibrary() {
  messagesQuiet = wasQuiet_;
  TakeCodecErrors();
  TakeLibraryMessages();
}

void InstallCodecHandlers() {
  TIFFSetErrorHandler(NoteCodecError);
  TIFFSetWarningHandler(IgnoreCodecWarning);
}

void GatheredCodecErrors::Note(const char* module, const char* message) { NoteCodecText(module, message); }

std::string TakeCodecErrors() { return codecErrors.Take(); }

std::string TakeLibraryMessages() { return libraryMessages.Take(); }
