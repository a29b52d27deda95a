#include "library_messages.h"

#include "shown_text.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

std::string collectedErrors;
int collectedCount = 0;
const int kErrorsShown = 3;  // the rest are counted, so the line stays readable
bool messagesQuiet = false;

void NoteCodecError(const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  // Asked by the library for every EXIF tag it knows, the codec reports each
  // tag that this TIFF build does not register: noise, not a fault.
  if (module && std::strcmp(module, "TIFFFieldWithTag") == 0 &&
      std::strstr(text, "unknown tag")) {
    return;
  }
  if (++collectedCount > kErrorsShown) return;
  // The codec puts the file name first, which the library leaves empty.
  const char* message = std::strncmp(text, ": ", 2) == 0 ? text + 2 : text;
  if (!collectedErrors.empty()) collectedErrors += "; ";
  if (module && *module) collectedErrors += std::string(module) + ": ";
  collectedErrors += EscapeControls(message);
}

void IgnoreCodecWarning(const char*, const char*, va_list) {}

}  // namespace

void PrintLibraryMessage(FREE_IMAGE_FORMAT fif, const char* message) {
  if (messagesQuiet) return;
  const char* name = FreeImage_GetFormatFromFIF(fif);
  std::fputs("\n*** ", stdout);
  std::printf("%s Format\n", name ? name : "(null)");
  std::fputs(EscapeControls(message ? message : "").c_str(), stdout);
  std::fputs(" ***\n", stdout);
}

void SetLibraryMessagesQuiet(bool quiet) { messagesQuiet = quiet; }

void InstallCodecHandlers() {
  TIFFSetErrorHandler(NoteCodecError);
  TIFFSetWarningHandler(IgnoreCodecWarning);
}

std::string TakeCodecErrors() {
  std::string errors;
  errors.swap(collectedErrors);
  if (collectedCount > kErrorsShown) {
    errors += "; and " + std::to_string(collectedCount - kErrorsShown) + " more";
  }
  collectedCount = 0;
  return errors;
}
