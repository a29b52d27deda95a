// Fuzzes the working process's path for a file from anywhere: the input
// bytes are written to a file, which is opened, loaded through its
// descriptor, rotated and written into an unnamed output file as zem_rot's
// working process does (without the supervising process, whose job is to
// contain what this target finds inside the image library).
#include "files/descriptor_stream.h"
#include "files/input_file.h"
#include "job/library_messages.h"
#include "job/load_image.h"
#include "files/output_file.h"
#include "job/embedded_profile.h"
#include "job/exif_block.h"
#include "job/jpeg_quality.h"
#include "job/tiff_tags.h"
#include "job/progress.h"
#include "job/save_output.h"
#include "zem_rotate.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void QuietMessage(FREE_IMAGE_FORMAT, const char*) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char name[] = "/tmp/zem_fuzz_loader_XXXXXX";
  if (!mkdtemp(name)) std::abort();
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

  std::string reason, warning;
  InputFile input;
  if (!input.Open("input", reason)) std::abort();
  Progress progress;
  FIBITMAP* source;
  {
    DescriptorStream stream(input.Descriptor(), "rb");
    source = LoadInput(stream, "input", progress, reason, warning);
    // The program's own readers of what the library leaves out, on every
    // input whatever its format.
    EmbeddedProfile(stream, FIF_PNG);
    EmbeddedProfile(stream, FIF_JP2);
    JpegQuality(stream);
    TiffOrientations(stream);
  }
  std::vector<unsigned char> block(data, data + size);
  SetBlockOrientationToUpright(block.data(), block.size());
  if (!source) {
    if (reason.empty()) std::abort();  // every failure has a reason
    return 0;
  }
  // Keep each run small: the harness, not the program, skips huge pictures.
  const double pixels = double(FreeImage_GetWidth(source)) * FreeImage_GetHeight(source);
  if (pixels <= 4e6) {
    const double angle = size ? (data[size - 1] % 2 ? 90.0 : 30.0) : 30.0;
    if (FIBITMAP* rotated = ZEM_RotateClassic(source, angle)) {
      OutputFile output;
      if (!output.Create("rotated.tif", reason)) std::abort();
      DescriptorStream stream(output.Descriptor(), "wb");
      if (!SaveToStream(rotated, "rotated.tif", stream, reason) && reason.empty()) std::abort();
      FreeImage_Unload(rotated);
    }
  }
  FreeImage_Unload(source);
  return 0;
}
