// zem_rot <input file> <angle in degrees>: rotates one picture and writes
// "rotated.tif" in the current folder.
#include "angle.h"
#include "library_messages.h"
#include "load_image.h"
#include "rotation_failure.h"
#include "save_output.h"

#include "zem_rotate.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kOutputName[] = "rotated.tif";
const char kUsage[] =
    "Usage : zem_rot <input file name> <angle in degrees (dot - decimal separator)>\n";

const int kStatusRefused = -1;  // usage or angle; reported as 255
const int kStatusFailed = 1;

// One line on standard error, after whatever standard output holds.
int Fail(const char* name, const std::string& reason) {
  std::fflush(stdout);
  std::fprintf(stderr, "zem_rot: %s: %s\n", name, reason.c_str());
  return kStatusFailed;
}

bool IsLoneOption(int argc, char** argv, const char* option) {
  return argc == 2 && std::strcmp(argv[1], option) == 0;
}

// Codec errors from a load that still gave a picture: the picture may be
// incomplete, which the user should know.
void WarnAboutCodecErrors(const char* name) {
  const std::string errors = TakeCodecErrors();
  if (errors.empty()) return;
  std::fflush(stdout);
  std::fprintf(stderr, "zem_rot: %s: warning: %s\n", name, errors.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  FreeImage_SetOutputMessage(PrintLibraryMessage);
  InstallCodecHandlers();
  // Past a file-size limit a write should fail, and be reported, rather
  // than kill the program mid-save.
  std::signal(SIGXFSZ, SIG_IGN);

  if (IsLoneOption(argc, argv, "--help") || IsLoneOption(argc, argv, "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (IsLoneOption(argc, argv, "--version")) {
    std::puts("zem_rot " ZEM_VERSION);
    return 0;
  }
  if (argc != 3) {
    std::fputs(kUsage, stdout);
    return kStatusRefused;
  }
  const char* inputName = argv[1];
  const double angle = ReadAngle(argv[2]);
  if (!IsUsableAngle(angle)) {
    std::fputs("The second parameter must be a value\n", stdout);
    return kStatusRefused;
  }

  std::string reason;
  FIBITMAP* source = LoadInput(inputName, reason);
  if (!source) return Fail(inputName, reason);
  WarnAboutCodecErrors(inputName);

  std::printf("Using ZEM_RotateClassic, angle = %.2f\n", angle);
  FIBITMAP* rotated = ZEM_RotateClassic(source, angle);
  if (!rotated) {
    reason = ExplainRotationFailure(source, angle);
    FreeImage_Unload(source);
    return Fail(inputName, reason);
  }

  const bool saved = SaveAtomically(rotated, kOutputName, reason);
  FreeImage_Unload(source);
  FreeImage_Unload(rotated);
  return saved ? 0 : Fail(kOutputName, reason);
}
