// zem_rot <input file> <angle in degrees>: rotates one picture and writes
// "rotated.tif" in the current folder.
#include "angle.h"
#include "huge_pages.h"
#include "library_messages.h"
#include "report.h"
#include "supervisor.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kOutputName[] = "rotated.tif";
const char kUsage[] =
    "Usage : zem_rot <input file name> <angle in degrees (dot - decimal separator)>\n";

const int kStatusRefused = -1;  // usage or angle; reported as 255

bool IsLoneOption(int argc, char** argv, const char* option) {
  return argc == 2 && std::strcmp(argv[1], option) == 0;
}

// Prints `text` on standard output and returns `status`, or kStatusFailed
// with a line on standard error when the text cannot be written.
int Say(const char* text, int status) {
  std::fputs(text, stdout);
  std::string reason;
  return FlushStandardOutput(reason) ? status : ReportFailure(kStandardOutput, reason);
}

}  // namespace

int main(int argc, char** argv) {
  FreeImage_SetOutputMessage(PrintLibraryMessage);
  InstallCodecHandlers();

  if (IsLoneOption(argc, argv, "--help") || IsLoneOption(argc, argv, "-h")) return Say(kUsage, 0);
  if (IsLoneOption(argc, argv, "--version")) return Say("zem_rot " ZEM_VERSION "\n", 0);
  if (argc != 3) return Say(kUsage, kStatusRefused);
  const double angle = ReadAngle(argv[2]);
  if (!IsUsableAngle(angle)) return Say("The second parameter must be a value\n", kStatusRefused);
  RestartWithHugePages(argv, argv[1]);
  return RunSupervised({argv[1], angle, kOutputName});
}
