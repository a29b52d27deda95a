// Files that lie, awkward names, and faults while saving: every run ends in
// a clear error (or a valid picture), never a crash or a hang, and an
// existing rotated.tif survives every failed run.
#include "support/fixtures.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using fixtures::Image;

namespace {

using Hostile = ProgramFolder;

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void PutBigEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = char(value >> (24 - 8 * k));
}

void PutLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value, int count) {
  for (int k = 0; k < count; ++k) bytes[at + k] = char(value >> (8 * k));
}

struct Lie {
  std::string name;
  std::string bytes;
};

// A PNG whose header claims `width` x `height`, with a correct checksum.
std::string PngClaiming(std::string png, std::uint32_t width, std::uint32_t height) {
  PutBigEndian32(png, 16, width);
  PutBigEndian32(png, 20, height);
  PutBigEndian32(png, 29, Crc32(png.substr(12, 17)));
  return png;
}

// A JPEG whose first frame header claims 65535 x 65535.
std::string JpegClaimingHuge(std::string jpeg) {
  const std::size_t frame = jpeg.find("\xFF\xC0");
  if (frame != std::string::npos) {
    for (int k = 5; k < 9; ++k) jpeg[frame + k] = char(0xFF);
  }
  return jpeg;
}

// A little-endian TIFF whose first directory's `tag` (a SHORT or LONG of
// one value) is set to `value`, held as a LONG.
std::string TiffClaiming(std::string tiff, std::uint16_t tag, std::uint32_t value) {
  auto at = [&](std::size_t i, int bytes) {
    std::uint32_t v = 0;
    for (int k = bytes - 1; k >= 0; --k) v = v << 8 | std::uint8_t(tiff[i + std::size_t(k)]);
    return v;
  };
  const std::size_t directory = at(4, 4);
  const std::uint32_t entries = directory + 2 <= tiff.size() ? at(directory, 2) : 0;
  for (std::uint32_t e = 0; e < entries && directory + 2 + 12 * (e + 1) <= tiff.size(); ++e) {
    const std::size_t entry = directory + 2 + 12 * e;
    if (at(entry, 2) != tag) continue;
    PutLittleEndian(tiff, entry + 2, 4, 2);  // LONG
    PutLittleEndian(tiff, entry + 4, 1, 4);
    PutLittleEndian(tiff, entry + 8, value, 4);
  }
  return tiff;
}

std::vector<Lie> LiesAbout(const std::string& extension, const std::string& valid) {
  std::vector<Lie> lies;
  const std::size_t size = valid.size();
  for (std::size_t cut : {std::size_t(8), std::size_t(30), size / 3, size * 2 / 3, size - 1}) {
    lies.push_back({"cut" + std::to_string(cut) + extension, valid.substr(0, cut)});
  }
  for (std::size_t at : {std::size_t(3), std::size_t(12), std::size_t(19), std::size_t(26), size / 2, size - 20}) {
    std::string flipped = valid;
    for (std::size_t k = at; k < std::min(size, at + 4); ++k) flipped[k] = char(flipped[k] ^ 0xFF);
    lies.push_back({"flip" + std::to_string(at) + extension, flipped});
  }
  return lies;
}

std::vector<Lie> LyingFiles(FIBITMAP* colour, FIBITMAP* grey, const std::string& folder) {
  std::vector<Lie> lies;
  const std::pair<FREE_IMAGE_FORMAT, const char*> formats[] = {
      {FIF_PNG, ".png"}, {FIF_JPEG, ".jpg"}, {FIF_TIFF, ".tif"}, {FIF_BMP, ".bmp"}, {FIF_GIF, ".gif"}};
  for (const auto& [fif, extension] : formats) {
    const std::string path = folder + "/valid" + extension;
    EXPECT_TRUE(FreeImage_Save(fif, fif == FIF_GIF ? grey : colour, path.c_str(), 0));
    const std::string valid = ReadFile(path);
    unlink(path.c_str());
    for (Lie& lie : LiesAbout(extension, valid)) lies.push_back(lie);

    if (fif == FIF_PNG) {
      lies.push_back({"huge.png", PngClaiming(valid, 0x7FFFFFFF, 0x7FFFFFFF)});
      lies.push_back({"wide.png", PngClaiming(valid, 0x40000000, 1)});
      lies.push_back({"negative.png", PngClaiming(valid, 0xFFFFFFF3, 30)});
    } else if (fif == FIF_JPEG) {
      lies.push_back({"huge.jpg", JpegClaimingHuge(valid)});
    } else if (fif == FIF_TIFF) {
      lies.push_back({"wide.tif", TiffClaiming(valid, 256, 0xFFFFFFFF)});
      lies.push_back({"tall.tif", TiffClaiming(valid, 257, 0xFFFFFFFF)});
      lies.push_back({"huge.tif", TiffClaiming(TiffClaiming(valid, 256, 0x7FFFFFFF), 257, 0x7FFFFFFF)});
      lies.push_back({"long-strips.tif", TiffClaiming(valid, 278, 0xFFFFFFFF)});
    } else if (fif == FIF_BMP) {
      std::string huge = valid, negative = valid, upside = valid;
      PutLittleEndian(huge, 18, 0x7FFFFFFF, 4);
      PutLittleEndian(huge, 22, 0x7FFFFFFF, 4);
      PutLittleEndian(negative, 18, std::uint32_t(-40), 4);
      PutLittleEndian(upside, 22, std::uint32_t(-30), 4);  // legal: rows stored top-down
      lies.push_back({"huge.bmp", huge});
      lies.push_back({"negative.bmp", negative});
      lies.push_back({"upside.bmp", upside});
    } else if (fif == FIF_GIF) {
      std::string huge = valid;
      PutLittleEndian(huge, 6, 0xFFFF, 2);
      PutLittleEndian(huge, 8, 0xFFFF, 2);
      lies.push_back({"huge.gif", huge});
    }
  }
  lies.push_back({"empty.png", ""});
  lies.push_back({"notes.txt", "Not a picture.\n"});
  lies.push_back({"script.tif", "#!/bin/sh\necho hello\n"});
  return lies;
}

// A failed run says so on one line and leaves the previous output; a run
// that succeeds leaves a TIFF that loads.
void ExpectCleanEnding(const std::string& output, const Outcome& run, const std::string& name) {
  SCOPED_TRACE(name);
  ASSERT_EQ(run.signal, 0) << "killed by signal " << run.signal;
  if (run.status == 0) {
    Image result(FreeImage_Load(FIF_TIFF, output.c_str(), 0));
    EXPECT_TRUE(result) << "status 0 but no valid rotated.tif";
    return;
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(CountLines(run.err), 1) << run.err;
  EXPECT_EQ(run.err.rfind("zem_rot: " + name + ": ", 0), 0u) << run.err;
  EXPECT_EQ(ReadFile(output), kPrevious);
}

TEST_F(Hostile, FilesThatLieEndCleanly) {
  Image colour = fixtures::RandomImage(40, 30, 24, 1);
  Image grey = fixtures::RandomImage(40, 30, 8, 2);
  int failures = 0;
  for (const Lie& lie : LyingFiles(colour.get(), grey.get(), folder_)) {
    WriteText("rotated.tif", kPrevious);
    WriteText(lie.name, lie.bytes);
    const Outcome run = Zem({lie.name, "30"});
    ExpectCleanEnding(Path("rotated.tif"), run, lie.name);
    failures += run.status != 0;
    unlink(Path(lie.name).c_str());
  }
  EXPECT_GT(failures, 20);
  mkdir(Path("folder.tif").c_str(), 0755);
  WriteText("rotated.tif", kPrevious);
  ExpectCleanEnding(Path("rotated.tif"), Zem({"folder.tif", "30"}), "folder.tif");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"folder.tif", "rotated.tif"})) << "a file was left behind";
}

TEST_F(Hostile, AwkwardNamesRotateNormally) {
  Image image = fixtures::RandomImage(12, 9, 24, 3);
  for (const std::string name : {"with space.png", "-leading-dash.png", "bytes-\xff\xfe-not-utf8.png", "-h"}) {
    Save(image.get(), FIF_PNG, name);
    const Outcome run = Zem({name, "90"});
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    EXPECT_EQ(run.err, "");
    unlink(Path(name).c_str());
  }
}

TEST_F(Hostile, UnwritableFolderFailsAndKeepsTheOldOutput) {
  Image image = fixtures::RandomImage(30, 20, 24, 4);
  Save(image.get(), FIF_PNG, "in.png");
  WriteText("rotated.tif", kPrevious);
  chmod(Path("rotated.tif").c_str(), 0666);  // the folder, not the file, is what stops the run
  chmod(Path("in.png").c_str(), 0644);
  chmod(folder_.c_str(), 0555);
  RunLimits limits;
  limits.asOtherUser = true;
  const Outcome run = Zem({"in.png", "30"}, limits);
  chmod(folder_.c_str(), 0755);
  ASSERT_NE(run.status, 97) << "could not run as another user";
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(CountLines(run.err), 1) << run.err;
  EXPECT_NE(run.err.find("cannot create a file"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(Path("rotated.tif")), kPrevious);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"in.png", "rotated.tif"}));
}

TEST_F(Hostile, FullDiskFailsAndLeavesNoTemporaryFile) {
  Image image = fixtures::RandomImage(200, 150, 24, 5);
  Save(image.get(), FIF_PNG, "in.png");
  WriteText("rotated.tif", kPrevious);
  RunLimits limits;
  limits.fileSizeLimit = 8192;
  const Outcome run = Zem({"in.png", "30"}, limits);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(CountLines(run.err), 1) << run.err;
  EXPECT_EQ(run.err.rfind("zem_rot: rotated.tif: ", 0), 0u) << run.err;
  EXPECT_EQ(ReadFile(Path("rotated.tif")), kPrevious);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"in.png", "rotated.tif"}));
}

// Files that make the image library's own decoders crash (heap corruption,
// a wild read) or loop for ever, each made from a valid file and a few
// changed bytes: the run ends with one line naming the file, within the
// reading bound, and leaves nothing behind.
struct DecoderTrap {
  std::string name;
  std::string bytes;
  bool hangs;
};

std::vector<DecoderTrap> DecoderTraps(const std::string& folder) {
  std::vector<DecoderTrap> traps;
  Image icon = fixtures::RandomImage(16, 16, 24, 7);
  const std::string path = folder + "/valid.ico";
  EXPECT_TRUE(FreeImage_Save(FIF_ICO, icon.get(), path.c_str(), 0));
  const std::string ico = ReadFile(path);
  unlink(path.c_str());
  const std::size_t header = std::uint8_t(ico[18]) | std::uint8_t(ico[19]) << 8;  // first image's offset
  for (std::uint32_t bits : {9u, 255u}) {
    std::string bad = ico;
    PutLittleEndian(bad, header + 14, bits, 2);  // the bitmap header's bit count
    traps.push_back({"bits" + std::to_string(bits) + ".ico", bad, false});
  }
  std::string xbm = "#define t_width 16\n#define t_height 16\nstatic char t_bits[] = {\n";
  for (int k = 0; k < 32; ++k) xbm += "0x" + std::string(1, "0123456789abcdef"[k % 16]) + "0, ";
  xbm += "};\n";
  traps.push_back({"cut.xbm", xbm.substr(0, 100), true});
  traps.push_back({"empty.pct", "", true});
  traps.push_back({"zeros.pic", std::string(600, '\0'), true});
  return traps;
}

TEST_F(Hostile, DecoderCrashesAndHangsEndInOneLine) {
  const double bound = 2;  // seconds, through the environment
  RunLimits limits;
  limits.environment = {{"ZEM_ROT_READ_TIMEOUT", "2"}};
  for (const DecoderTrap& trap : DecoderTraps(folder_)) {
    SCOPED_TRACE(trap.name);
    WriteText("rotated.tif", kPrevious);
    WriteText(trap.name, trap.bytes);
    const auto begin = std::chrono::steady_clock::now();
    const Outcome run = Zem({trap.name, "30"}, limits);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_EQ(run.signal, 0);
    EXPECT_LT(seconds, bound + 3);
#ifdef ZEM_TESTS_SANITIZED
    // AddressSanitizer's allocator can absorb the library's heap damage.
    if (!trap.hangs && run.status == 0) {
      unlink(Path(trap.name).c_str());
      continue;
    }
#endif
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    EXPECT_EQ(run.err.rfind("zem_rot: " + trap.name + ": ", 0), 0u) << run.err;
    if (trap.hangs) { EXPECT_NE(run.err.find("longer than 2 s"), std::string::npos) << run.err; }
    EXPECT_EQ(ReadFile(Path("rotated.tif")), kPrevious);
    std::vector<std::string> expected{"rotated.tif", trap.name};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(), expected);
    unlink(Path(trap.name).c_str());
  }
}

// Without a bound given, a file of a few hundred bytes that makes the
// decoder loop is stopped after the stated 5 seconds.
TEST_F(Hostile, DefaultReadingBoundStopsASmallFileQuickly) {
  WriteText("zeros.pic", std::string(600, '\0'));
  const auto begin = std::chrono::steady_clock::now();
  const Outcome run = Zem({"zeros.pic", "30"});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("zem_rot: zeros.pic: stopped: reading took longer than 5 s", 0), 0u) << run.err;
  EXPECT_LT(seconds, 10);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"zeros.pic"}));
}

// A BMP cut short still decodes (the missing rows stay blank), but the user
// is told that the picture is incomplete.
TEST_F(Hostile, ShortBmpGetsTheDecoderWarning) {
  Image image = fixtures::RandomImage(60, 40, 24, 8);
  Save(image.get(), FIF_BMP, "whole.bmp");
  const std::string bmp = ReadFile(Path("whole.bmp"));
  WriteText("cut.bmp", bmp.substr(0, bmp.size() * 6 / 10));
  const Outcome whole = Zem({"whole.bmp", "30"});
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.err, "");
  const Outcome cut = Zem({"cut.bmp", "30"});
  EXPECT_EQ(cut.status, 0);
  EXPECT_EQ(cut.err.rfind("zem_rot: cut.bmp: warning: the file is shorter than the pixel data", 0), 0u) << cut.err;
  EXPECT_EQ(CountLines(cut.err), 1);
}

// Killed at any moment, the run leaves either the old rotated.tif or the
// complete new one; stopped politely, it also removes its temporary file.
// The moments are spread over the length of a whole run, measured first.
TEST_F(Hostile, InterruptedSaveNeverLeavesAPartialOutput) {
  Image image = fixtures::RandomImage(2000, 1500, 24, 6);
  Save(image.get(), FIF_BMP, "in.bmp");
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(Zem({"in.bmp", "-90"}).status, 0);
  const auto whole = std::chrono::steady_clock::now() - begin;

  for (int percent : {10, 30, 50, 60, 70, 80, 90, 95}) {
    for (int signal : {SIGKILL, SIGTERM}) {
      SCOPED_TRACE(::testing::Message() << "signal " << signal << " at " << percent << "% of a run");
      WriteText("rotated.tif", kPrevious);
      const pid_t child = Start({"in.bmp", "-90"});
      std::this_thread::sleep_for(whole * percent / 100);
      kill(child, signal);
      Wait(child);
      if (ReadFile(Path("rotated.tif")) != kPrevious) {
        Image result(FreeImage_Load(FIF_TIFF, Path("rotated.tif").c_str(), 0));
        ASSERT_TRUE(result) << "a partial rotated.tif";
        EXPECT_EQ(FreeImage_GetWidth(result.get()), 1500u);
      }
      if (signal == SIGTERM) { EXPECT_EQ(Listing(), (std::vector<std::string>{"in.bmp", "rotated.tif"})); }
      for (const std::string& name : Listing()) {
        if (name[0] == '.') unlink(Path(name).c_str());  // what a SIGKILL may leave
      }
    }
  }
}

}  // namespace

namespace {

// An icon file of one 4 x 4 bitmap whose header declares `bits` per pixel,
// with 256 bytes of pixels and mask after it.
std::string IconDeclaring(int bits) {
  std::string icon(6 + 16 + 40 + 256, '\0');
  PutLittleEndian(icon, 2, 1, 2);  // an icon
  PutLittleEndian(icon, 4, 1, 2);  // of one picture
  icon[6] = 4;                     // 4 x 4
  icon[7] = 4;
  PutLittleEndian(icon, 6 + 4, 1, 2);
  PutLittleEndian(icon, 6 + 6, std::uint32_t(bits), 2);
  PutLittleEndian(icon, 6 + 8, 40 + 256, 4);
  PutLittleEndian(icon, 6 + 12, 22, 4);
  PutLittleEndian(icon, 22, 40, 4);  // the bitmap header: its size, width, twice the height
  PutLittleEndian(icon, 26, 4, 4);
  PutLittleEndian(icon, 30, 8, 4);
  PutLittleEndian(icon, 34, 1, 2);
  PutLittleEndian(icon, 36, std::uint32_t(bits), 2);
  for (std::size_t k = 62; k < icon.size(); ++k) icon[k] = char(k * 7);
  return icon;
}

// The icon decoder writes past its image for bit counts that bitmaps do not
// have, and the run's end then depends on the memory it hit: such icons are
// refused before they are decoded, alike in every build.
TEST_F(Hostile, IconsOfImpossibleDepthsAreRefusedBeforeDecoding) {
  for (int bits : {1, 4, 8, 16, 24, 32, 2, 9, 12, 48, 64, 255}) {
    SCOPED_TRACE(bits);
    const bool possible = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    WriteText("icon.ico", IconDeclaring(bits));
    WriteText("rotated.tif", kPrevious);
    const Outcome run = Zem({"icon.ico", "30"});
    EXPECT_EQ(run.signal, 0);
    if (possible) {
      EXPECT_EQ(run.status, 0) << run.err;
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zem_rot: icon.ico: is an icon whose picture declares " + std::to_string(bits) +
                           " bits per pixel, which no bitmap has; the file is damaged or made to attack image "
                           "readers\n");
    EXPECT_EQ(ReadFile(Path("rotated.tif")), kPrevious);
  }
}

}  // namespace
