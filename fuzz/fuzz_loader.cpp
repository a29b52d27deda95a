// Fuzzes the program's own path for a file from anywhere: the input bytes
// are written to a file, which is loaded, rotated and saved as zem_rot does.
// Faults inside the image library are the library's; this target checks that
// every failure it reports is handled.
#include "library_messages.h"
#include "load_image.h"
#include "save_output.h"
#include "zem_rotate.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string folder;

void QuietMessage(FREE_IMAGE_FORMAT, const char*) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char name[] = "/tmp/zem_fuzz_loader_XXXXXX";
  if (!mkdtemp(name)) std::abort();
  folder = name;
  if (chdir(name) != 0) std::abort();
  FreeImage_SetOutputMessage(QuietMessage);
  InstallCodecHandlers();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen("input", "wb");
  if (!file) std::abort();
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  std::string reason;
  FIBITMAP* source = LoadInput("input", reason);
  if (!source) {
    if (reason.empty()) std::abort();  // every failure has a reason
    return 0;
  }
  TakeCodecErrors();
  // Keep each run small: the harness, not the program, skips huge pictures.
  const double pixels = double(FreeImage_GetWidth(source)) * FreeImage_GetHeight(source);
  if (pixels <= 4e6) {
    const double angle = size ? (data[size - 1] % 2 ? 90.0 : 30.0) : 30.0;
    if (FIBITMAP* rotated = ZEM_RotateClassic(source, angle)) {
      if (!SaveAtomically(rotated, "rotated.tif", reason) && reason.empty()) std::abort();
      FreeImage_Unload(rotated);
    }
  }
  FreeImage_Unload(source);
  return 0;
}
