// Every format the library writes against every kind of picture the
// program makes: each pair is either written and read back, or refused
// with the reason and what to use instead, nothing written.
#include "support/fixtures.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using fixtures::Image;

namespace {

using CliFormats = ProgramFolder;

struct Kind {
  const char* name;
  FREE_IMAGE_TYPE type;
  unsigned bpp;
  enum { kPlain, kPalette, kClearEntry, kAlpha, kOpaque } look;
};

const Kind kKinds[] = {
    {"1-bit", FIT_BITMAP, 1, Kind::kPlain},
    {"4-bit palette", FIT_BITMAP, 4, Kind::kPalette},
    {"8-bit grey", FIT_BITMAP, 8, Kind::kPlain},
    {"8-bit palette", FIT_BITMAP, 8, Kind::kPalette},
    {"8-bit clear entry", FIT_BITMAP, 8, Kind::kClearEntry},
    {"16-bit 565", FIT_BITMAP, 16, Kind::kPlain},
    {"24-bit", FIT_BITMAP, 24, Kind::kPlain},
    {"32-bit opaque", FIT_BITMAP, 32, Kind::kOpaque},
    {"32-bit alpha", FIT_BITMAP, 32, Kind::kAlpha},
    {"16-bit grey", FIT_UINT16, 16, Kind::kPlain},
    {"48-bit RGB16", FIT_RGB16, 48, Kind::kPlain},
    {"64-bit RGBA16", FIT_RGBA16, 64, Kind::kAlpha},
    {"32-bit float", FIT_FLOAT, 32, Kind::kPlain},
    {"96-bit RGBF", FIT_RGBF, 96, Kind::kPlain},
};

Image Make(const Kind& kind) {
  Image picture =
      kind.bpp == 16 && kind.type == FIT_BITMAP
          ? Image(FreeImage_Allocate(40, 30, 16, FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK))
          : fixtures::RandomImage(40, 30, kind.bpp, 7, kind.type);
  if (kind.type == FIT_FLOAT || kind.type == FIT_RGBF) {
    for (unsigned y = 0; y < 30; ++y) {
      float* row = reinterpret_cast<float*>(FreeImage_GetScanLine(picture.get(), int(y)));
      for (unsigned i = 0; i < 40 * kind.bpp / 32; ++i) row[i] = float(i % 5) / 4;
    }
  }
  if (kind.look == Kind::kPalette || kind.look == Kind::kClearEntry) {
    RGBQUAD* palette = FreeImage_GetPalette(picture.get());
    for (unsigned i = 0; i < FreeImage_GetColorsUsed(picture.get()); ++i)
      palette[i] = {BYTE(i * 3), BYTE(200 - i), 40, 0};
  }
  if (kind.look == Kind::kClearEntry) {
    std::vector<BYTE> table(256, 255);
    table[5] = 0;
    FreeImage_SetTransparencyTable(picture.get(), table.data(), 256);
  }
  if (kind.look == Kind::kOpaque) {
    for (unsigned y = 0; y < 30; ++y) {
      for (unsigned x = 0; x < 40; ++x) FreeImage_GetScanLine(picture.get(), int(y))[4 * x + FI_RGBA_ALPHA] = 255;
    }
  }
  return picture;
}

// The first extension of every format the library writes, but JPEG-XR,
// which the program refuses by name (its writer writes nothing), and, in
// a sanitized build, PSD, whose writer leaks a few hundred bytes on every
// picture (which ends such a run with the leak checker's status).
std::vector<std::string> WrittenExtensions() {
  std::vector<std::string> extensions;
  for (int i = 0; i < FreeImage_GetFIFCount(); ++i) {
    const FREE_IMAGE_FORMAT fif = FREE_IMAGE_FORMAT(i);
    if (!FreeImage_FIFSupportsWriting(fif)) continue;
    const std::string list = FreeImage_GetFIFExtensionList(fif);
    const std::string first = list.substr(0, list.find(','));
#ifdef ZEM_TESTS_SANITIZED
    if (fif == FIF_PSD) continue;
#endif
    if (FreeImage_GetFIFFromFilename(("x." + first).c_str()) == fif && fif != FIF_JXR) extensions.push_back(first);
  }
  return extensions;
}

TEST_F(CliFormats, EveryFormatWritesOrRefusesEveryKindOfPicture) {
  const std::vector<std::string> extensions = WrittenExtensions();
  ASSERT_GE(extensions.size(), 15u);
  std::string table = "kind \\ format";
  for (const std::string& extension : extensions) table += " " + extension;
  for (const Kind& kind : kKinds) {
    Image picture = Make(kind);
    // A palette's transparency table and a 4-bit picture go in a PNG, which
    // keeps them as they are; a 16-bit bitmap in a BMP, as the library's
    // TIFF writer takes none.
    const bool inPng = kind.look == Kind::kClearEntry || kind.bpp == 4;
    Save(picture.get(), kind.bpp == 16 && kind.type == FIT_BITMAP ? FIF_BMP : inPng ? FIF_PNG : FIF_TIFF, "in");
    table += std::string("\n") + kind.name + ":";
    for (const std::string& extension : extensions) {
      SCOPED_TRACE(std::string(kind.name) + " as ." + extension);
      const std::string name = "out." + extension;
      const Outcome run = Zem({"-o", name, "in", "30"});
      if (run.status == 0) {
        Image back(FreeImage_Load(FreeImage_GetFIFFromFilename(name.c_str()), Path(name).c_str(), 0));
        EXPECT_TRUE(back) << "written but unreadable";
        EXPECT_EQ(run.err, "");
        if (back) { EXPECT_GE(FreeImage_GetWidth(back.get()), 40u); }
        table += back ? " " + std::to_string(FreeImage_GetBPP(back.get())) : " ?";
        std::remove(Path(name).c_str());
      } else {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(CountLines(run.err), 1) << run.err;
        const bool says = run.err.find("cannot store") != std::string::npos;
        EXPECT_TRUE(says) << run.err;
        EXPECT_NE(run.err.find(".tif"), std::string::npos) << "what to use instead: " << run.err;
        table += " -";
      }
      EXPECT_EQ(Listing(), std::vector<std::string>{"in"});
    }
  }
  if (std::getenv("ZEM_PRINT_FORMAT_TABLE")) std::printf("%s\n", table.c_str());
}

TEST_F(CliFormats, JpegXrIsRefusedByName) {
  Save(fixtures::RandomImage(40, 30, 24, 3).get(), FIF_PNG, "in.png");
  const Outcome run = Zem({"-o", "x.jxr", "in.png", "30"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "zem_rot: x.jxr: the image library cannot write JPEG-XR pictures; end the name in .tif, .png or "
            ".webp instead\n");
}

// The icon writer's one size rule, which a sample of at most 64 x 64
// pixels cannot show for a larger result.
TEST_F(CliFormats, AnIconIsWrittenOnlyWhenTheResultIsASquareItTakes) {
  Save(fixtures::RandomImage(32, 32, 24, 3).get(), FIF_PNG, "square.png");
  Save(fixtures::RandomImage(100, 80, 24, 3).get(), FIF_PNG, "oblong.png");
  const Outcome square = Zem({"-o", "x.ico", "square.png", "30"});
  EXPECT_EQ(square.status, 0) << square.err;
  const Outcome tilted = Zem({"-o", "y.ico", "oblong.png", "30"});
  EXPECT_EQ(tilted.status, 1);
  EXPECT_NE(tilted.err.find("ICO stores square pictures of 16 to 256 pixels a side alone"), std::string::npos)
      << tilted.err;
  EXPECT_EQ(Listing(), (std::vector<std::string>{"oblong.png", "square.png", "x.ico"}));
}

}  // namespace
