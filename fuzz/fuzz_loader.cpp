// Fuzzes the working process's whole job on a file from anywhere: the input
// bytes, held in a memory file, go to RunPictureJob, which finds the format,
// loads every page (or the first frame), widens, applies the camera
// orientation, checks what the output format can store, turns, and writes
// into a scratch output file, as zem_rot's working process does. The
// supervising process is left out: its job is to contain what this target
// finds inside the image library.
//
// The program's own readers of what the library leaves out (PNG and JPEG
// 2000 profiles, JPEG tables, TIFF orientations, the EXIF block and its
// soundness check) also read every input, whatever its format. A JPEG input
// is decoded by the program's own decoder, a PNG input by the program's own
// reader, and a JPEG output of a quarter turn is made by the lossless
// transform.
//
// The input's last byte also chooses the run: the angle (an exact quarter
// turn or the shears), the output's format, a see-through background or
// none, whether the input's name has an extension for the formats that
// only a name tells, one thread or three, and the shears' filter.
#include "files/descriptor_stream.h"
#include "job/embedded_profile.h"
#include "job/exif_block.h"
#include "job/jpeg_quality.h"
#include "job/library_messages.h"
#include "job/output_format.h"
#include "job/picture_job.h"
#include "job/tiff_tags.h"
#include "text/report.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int inputFd = -1, outputFd = -1;

// Empties `fd` and writes `size` bytes of `data` into it, from the start.
void Refill(int fd, const std::uint8_t* data, std::size_t size) {
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) std::abort();
  for (std::size_t put = 0; put < size;) {
    const ssize_t wrote = write(fd, data + put, size - put);
    if (wrote <= 0) std::abort();
    put += std::size_t(wrote);
  }
  if (lseek(fd, 0, SEEK_SET) != 0) std::abort();
}

}  // namespace

// Memory is bounded as the working process's address-space limit bounds it
// in a real run, only far lower, so that every run stays short: an
// allocation of more than 32 MB fails, and the job goes on as it would when
// memory runs out. (ASAN_OPTIONS, read afterwards, can change either.)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=32"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The angle line and the library's framed messages go to standard output,
  // which must stay writable for the job to go on.
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  FreeImage_SetOutputMessage(PrintLibraryMessage);
  InstallCodecHandlers();
  inputFd = memfd_create("fuzz_loader input", MFD_CLOEXEC);
  outputFd = memfd_create("fuzz_loader output", MFD_CLOEXEC);
  if (inputFd < 0 || outputFd < 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kOutputs[] = {"rotated.tif", "rotated.png", "rotated.jpg", "rotated.bmp"};
  const unsigned choice = size ? data[size - 1] : 0;
  const char* inputName = choice & 8 ? "input.tga" : "input";
  const char* outputName = kOutputs[(choice >> 1) & 3];

  Refill(inputFd, data, size);
  Refill(outputFd, nullptr, 0);
  FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
  std::string reason;
  if (!ChooseOutputFormat(outputName, false, format, reason)) std::abort();
  RunOptions options;
  // A few threads, not every core: starting threads under the sanitizers
  // costs more than these small pictures take to turn.
  options.threads = choice & 32 ? 3 : 1;
  options.filter = choice & 64 ? (choice & 128 ? ZEM_FILTER_LANCZOS3 : ZEM_FILTER_CUBIC) : ZEM_FILTER_CLASSIC;
  options.angle = choice & 1 ? 90.0 : 30.0;
  options.hasBackground = choice & 16;
  options.background = {0, 0, 0, 0};
  const PictureJob job{inputName, inputFd, outputName, format, outputFd, &options};
  Progress progress;
  const int status = RunPictureJob(job, progress);
  if (status != 0 && status != kStatusFailed) std::abort();
  if (status == 0 && lseek(outputFd, 0, SEEK_END) <= 0) std::abort();  // a success writes a result
  // The program's own readers of what the library leaves out, on every
  // input whatever its format (the job runs each only on its own format).
  {
    if (lseek(inputFd, 0, SEEK_SET) != 0) std::abort();
    DescriptorStream stream(inputFd, "rb");
    EmbeddedProfile(stream, FIF_PNG);
    EmbeddedProfile(stream, FIF_JP2);
    JpegQuality(stream);
    TiffOrientations(stream);
  }
  std::vector<unsigned char> block(data, data + size);
  std::string why;
  ExifBlockIsSound(block.data(), block.size(), why);
  TurnedFacts facts;
  facts.sidesExchanged = size % 2 == 1;
  facts.width = 640;
  facts.height = 480;
  MendExifBlock(block.data(), block.size(), facts);
  return 0;
}
