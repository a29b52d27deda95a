// The table of output formats, row by row: its endings are the ones the
// image library knows, its writers store what it says at the depth it
// says, its sizes are where the checks draw the line, and every refusal
// names a format that can be used instead. The compression names: one
// list, read by the parser's refusal, the help and the TIFF writer.
#include "files/descriptor_stream.h"
#include "image/image.h"
#include "job/format_from_name.h"
#include "job/format_table.h"
#include "job/library_messages.h"
#include "job/output_format.h"
#include "job/save_output.h"
#include "options/help_text.h"
#include "tiff/tiff_compression.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <tiffio.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The endings the library gives `fif`: its extensions and its name.
std::vector<std::string> LibraryEndings(FREE_IMAGE_FORMAT fif) {
  std::vector<std::string> endings;
  const std::string list = FreeImage_GetFIFExtensionList(fif);
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    endings.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  endings.push_back(Lower(FreeImage_GetFormatFromFIF(fif)));
  return endings;
}

// The kinds of picture there are: every bitmap depth, every other type.
struct Kind {
  FREE_IMAGE_TYPE type;
  unsigned bpp;
};
const Kind kKinds[] = {{FIT_BITMAP, 1},  {FIT_BITMAP, 4},  {FIT_BITMAP, 8},    {FIT_BITMAP, 16}, {FIT_BITMAP, 24},
                       {FIT_BITMAP, 32}, {FIT_UINT16, 16}, {FIT_INT16, 16},    {FIT_UINT32, 32}, {FIT_INT32, 32},
                       {FIT_FLOAT, 32},  {FIT_DOUBLE, 64}, {FIT_COMPLEX, 128}, {FIT_RGB16, 48},  {FIT_RGBA16, 64},
                       {FIT_RGBF, 96},   {FIT_RGBAF, 128}};

bool Lists(const OutputFormat& format, const Kind& kind) {
  return kind.type == FIT_BITMAP ? InSet(format.bitmapDepths, kind.bpp) : InSet(format.sampleTypes, kind.type);
}

bool LibraryClaims(FREE_IMAGE_FORMAT fif, const Kind& kind) {
  return FreeImage_FIFSupportsExportType(fif, kind.type) &&
         (kind.type != FIT_BITMAP || FreeImage_FIFSupportsExportBPP(fif, int(kind.bpp)));
}

// A picture of `kind`, `width` x `height` pixels, every byte `fill`, with
// a grey palette whose entry `clear` (if any) is transparent.
Image Sample(const Kind& kind, unsigned width, unsigned height, BYTE fill = 0, int clear = -1) {
  Image picture(FreeImage_AllocateT(kind.type, int(width), int(height), int(kind.bpp), FI_RGBA_RED_MASK,
                                    FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
  if (RGBQUAD* palette = FreeImage_GetPalette(picture.get())) {
    const unsigned entries = FreeImage_GetColorsUsed(picture.get());
    for (unsigned i = 0; i < entries; ++i) {
      const BYTE level = BYTE(i * 255 / (entries - 1));
      palette[i] = {level, level, level, 0};
    }
    if (clear >= 0) {
      BYTE table[256];
      std::memset(table, 255, sizeof table);
      table[clear] = 0;
      FreeImage_SetTransparencyTable(picture.get(), table, clear + 1);
    }
  }
  for (unsigned y = 0; y < height; ++y) {
    std::memset(FreeImage_GetScanLine(picture.get(), int(y)), fill, FreeImage_GetLine(picture.get()));
  }
  return picture;
}

// `picture` saved as the program saves a result in `fif`, and read back
// through the library (nothing for a format whose row says not to).
Image SavedAndReadBack(FREE_IMAGE_FORMAT fif, FIBITMAP* picture, bool& saved) {
  const int fd = memfd_create("format", 0);
  DescriptorStream stream(fd, "w+b");
  std::string reason;
  const QuietLibrary quiet;
  saved = SavePagesToStream({OutputPage(picture)}, fif, SaveFlagsFor(fif, 90), stream, reason);
  Image back;
  if (saved && FormatRow(fif).readsBack && stream.Rewind()) {
    back.reset(FreeImage_LoadFromHandle(fif, stream.IO(), stream.Handle(), 0));
  }
  TakeCodecErrors();
  close(fd);
  return back;
}

// Whether the first pixel of `back` reads as see-through.
bool FirstPixelSeeThrough(FIBITMAP* back) {
  if (FreeImage_GetImageType(back) != FIT_BITMAP) return false;
  const BYTE* row = FreeImage_GetScanLine(back, 0);
  if (FreeImage_GetBPP(back) == 32) return row[FI_RGBA_ALPHA] < 255;
  const unsigned bpp = FreeImage_GetBPP(back);
  if (bpp > 8 || !FreeImage_GetTransparencyTable(back)) return false;
  const unsigned index = bpp == 8 ? row[0] : bpp == 4 ? row[0] >> 4 : row[0] >> 7;
  return index < FreeImage_GetTransparencyCount(back) && FreeImage_GetTransparencyTable(back)[index] < 255;
}

}  // namespace

// Each ending chooses its own row, in any case, and no other row has it;
// a format nobody writes is refused with its row's text.
TEST(FormatTable, EveryEndingMapsBackToItsRow) {
  std::set<std::string> seen;
  for (const OutputFormat& format : OutputFormats()) {
    ASSERT_FALSE(format.endings.empty()) << format.name;
    for (const char* ending : format.endings) {
      EXPECT_EQ(Lower(ending), ending) << format.name;
      EXPECT_TRUE(seen.insert(ending).second) << "." << ending << " is in two rows";
      for (const std::string& name : {"out." + std::string(ending), "dir.x/out." + Upper(ending)}) {
        EXPECT_EQ(FormatEndingIn(name.c_str()), &format) << name;
        FREE_IMAGE_FORMAT fif = FIF_UNKNOWN;
        std::string reason;
        const bool chosen = ChooseOutputFormat(name.c_str(), false, fif, reason);
        EXPECT_EQ(chosen, format.writer != Writer::kNobody) << name;
        if (chosen) {
          EXPECT_EQ(fif, format.fif) << name;
        } else {
          EXPECT_EQ(reason, format.refusal) << name;
        }
      }
    }
    EXPECT_EQ(&FormatRow(format.fif), &format);
    EXPECT_EQ(format.writer == Writer::kProgram, format.own != nullptr) << format.name;
    EXPECT_EQ(format.writer == Writer::kNobody, format.refusal != nullptr) << format.name;
  }
  EXPECT_EQ(StandardOutputFormat().writer, Writer::kProgram);
}

// The rows are the library's own names and endings: every ending the
// library gives a format it writes has that format's row, every ending of
// a row is one the library gives it, and an ending of a format the library
// only reads has no row.
TEST(FormatTable, AgreesWithTheLibrarysNamesAndEndings) {
  for (const OutputFormat& format : OutputFormats()) {
    EXPECT_STREQ(format.name, FreeImage_GetFormatFromFIF(format.fif));
    for (const char* ending : format.endings) {
      EXPECT_EQ(FormatFromName((std::string("out.") + ending).c_str()), format.fif) << ending;
    }
    if (format.writer != Writer::kNobody) { EXPECT_TRUE(FreeImage_FIFSupportsWriting(format.fif)) << format.name; }
  }
  for (int f = 0; f < FreeImage_GetFIFCount(); ++f) {
    const FREE_IMAGE_FORMAT fif = FREE_IMAGE_FORMAT(f);
    for (const std::string& ending : LibraryEndings(fif)) {
      const std::string name = "out." + ending;
      const FREE_IMAGE_FORMAT named = FormatFromName(name.c_str());
      const OutputFormat* row = FormatEndingIn(name.c_str());
      if (FreeImage_FIFSupportsWriting(named)) {
        ASSERT_NE(row, nullptr) << name << ": the library writes it, and it has no row";
        EXPECT_EQ(row->fif, named) << name;
      } else {
        EXPECT_EQ(row, nullptr) << name;
      }
    }
  }
}

// What a row lists, its writer takes: the library claims it, and a small
// picture of each kind saves and reads back of that type and depth (the
// XPM writer makes a 24-bit picture a palette). A kind the library claims
// and the row leaves out is one the writer refuses. The program's own
// writer lays out exactly the kinds its row lists. (A format whose row
// says it is not read back is left out: the PSD reader leaks on every
// picture, and its writer on every bitmap.)
TEST(FormatTable, EachWriterStoresWhatItsRowLists) {
  for (const OutputFormat& format : OutputFormats()) {
    if (format.writer == Writer::kNobody || !format.readsBack) continue;
    for (const Kind& kind : kKinds) {
      SCOPED_TRACE(std::string(format.name) + ", type " + std::to_string(kind.type) + ", " + std::to_string(kind.bpp) +
                   " bits");
      const Image picture = Sample(kind, 64, 64);
      ASSERT_TRUE(picture);
      if (format.writer == Writer::kProgram) {
        std::string reason;
        EXPECT_EQ(format.own->takes(picture.get(), TiffCompression::kDefault, reason), Lists(format, kind)) << reason;
      } else if (!LibraryClaims(format.fif, kind)) {
        EXPECT_FALSE(Lists(format, kind)) << "listed, but the library does not claim it";
        continue;  // some writers abort on what they do not claim
      }
      bool saved = false;
      const Image back = SavedAndReadBack(format.fif, picture.get(), saved);
      std::string reason;
      EXPECT_EQ(CanStore(format.fif, picture.get(), reason), Lists(format, kind)) << reason;
      if (!Lists(format, kind)) {
        EXPECT_TRUE(!saved || !back) << "stored, but not listed";
        continue;
      }
      ASSERT_TRUE(saved);
      ASSERT_TRUE(back);
      EXPECT_EQ(FreeImage_GetWidth(back.get()), 64u);
      EXPECT_EQ(FreeImage_GetImageType(back.get()), kind.type);
      const bool paletted = format.fif == FIF_XPM && kind.bpp == 24;
      EXPECT_EQ(FreeImage_GetBPP(back.get()), paletted ? 8u : kind.bpp);
    }
  }
}

// The depths a row names for see-through pixels are the ones whose
// see-through pixels come back from its writer, among those its writer
// takes.
TEST(FormatTable, SeeThroughDepthsAreTheOnesThatComeBack) {
  for (const OutputFormat& format : OutputFormats()) {
    if (format.writer == Writer::kNobody || !format.readsBack) continue;
    for (unsigned bpp : {1u, 4u, 8u, 32u}) {
      const Kind kind{FIT_BITMAP, bpp};
      if (!Lists(format, kind)) continue;
      SCOPED_TRACE(std::string(format.name) + ", " + std::to_string(bpp) + " bits");
      // Entry 1 is the see-through one; a 32-bit picture's alpha is 0x80.
      const BYTE fill = bpp == 32 ? 0x80 : bpp == 1 ? 0xFF : bpp == 4 ? 0x11 : 0x01;
      const Image picture = Sample(kind, 64, 64, fill, bpp == 32 ? -1 : 1);
      if (format.writer == Writer::kProgram && !InSet(format.seeThrough, bpp)) continue;  // kept, but not promised
      bool saved = false;
      const Image back = SavedAndReadBack(format.fif, picture.get(), saved);
      ASSERT_TRUE(back);
      EXPECT_EQ(FirstPixelSeeThrough(back.get()), InSet(format.seeThrough, bpp));
      EXPECT_EQ(KeepsTransparency(format.fif, picture.get(), 0), InSet(format.seeThrough, bpp));
    }
  }
}

// -q reaches the formats that take it, and only those; EXR is always told
// to keep its floats whole.
TEST(FormatTable, QualityReachesTheFormatsThatTakeIt) {
  for (const OutputFormat& format : OutputFormats()) {
    const int flags = SaveFlagsFor(format.fif, 70);
    switch (format.quality) {
      case QualityUse::kNone: EXPECT_EQ(flags, format.fif == FIF_EXR ? EXR_FLOAT : 0) << format.name; break;
      case QualityUse::kQuality: EXPECT_EQ(flags, 70) << format.name; break;
      case QualityUse::kRatio: EXPECT_EQ(flags, 8) << format.name; break;
    }
  }
}

// The size checks draw the line where the row does: the largest side
// passes and one pixel more does not; a square format takes its least and
// largest squares, and nothing else.
TEST(FormatTable, SizeLimitsAreWhereTheRowSays) {
  for (const OutputFormat& format : OutputFormats()) {
    if (format.largestSide == 0) continue;
    SCOPED_TRACE(format.name);
    const unsigned largest = format.largestSide;
    auto fits = [&](unsigned width, unsigned height) {
      std::string reason;
      return FitsSizeLimits(format.fif, width, height, reason);
    };
    const unsigned least = std::max(1u, format.leastSide);
    EXPECT_TRUE(fits(largest, format.square ? largest : least));
    EXPECT_TRUE(fits(least, least));
    EXPECT_FALSE(fits(largest + 1, format.square ? largest + 1 : least));
    EXPECT_FALSE(fits(least, largest + 1));
    if (format.leastSide > 1) { EXPECT_FALSE(fits(least - 1, least - 1)); }
    if (format.square) { EXPECT_FALSE(fits(least, least + 1)); }
    // The writer itself: the largest reads back whole, and one pixel more
    // does not (refused, or written wrong).
    const Kind kind{FIT_BITMAP, InSet(format.bitmapDepths, 24) ? 24u : 8u};
    for (unsigned side : {largest, largest + 1}) {
      const Image wide = Sample(kind, side, format.square ? side : 1);
      bool saved = false;
      const Image back = SavedAndReadBack(format.fif, wide.get(), saved);
      EXPECT_EQ(back && FreeImage_GetWidth(back.get()) == side, side == largest) << side << " pixels";
    }
  }
}

// Every refusal names, as ".ending", only formats that can be used
// instead: formats with a writer, which store 24-bit pictures, keep
// see-through pixels where the refusal is about transparency, and have
// no size limit where it is about size.
TEST(FormatTable, EveryRefusalNamesAUsableAlternative) {
  struct Refusal {
    std::string text;
    bool transparency, size;
  };
  std::vector<Refusal> refusals;
  for (const char* name : {"out.xyz", "out.pcx", "out"}) {
    FREE_IMAGE_FORMAT fif = FIF_UNKNOWN;
    std::string reason;
    EXPECT_FALSE(ChooseOutputFormat(name, false, fif, reason)) << name;
    refusals.push_back({reason, false, false});
  }
  for (const OutputFormat& format : OutputFormats()) {
    if (format.refusal) refusals.push_back({format.refusal, false, false});
    refusals.push_back({TransparencyRefusal(format.fif), true, false});
    if (format.largestSide) {
      std::string reason;
      EXPECT_FALSE(FitsSizeLimits(format.fif, format.largestSide + 1, 16, reason));
      refusals.push_back({reason, false, true});
    }
  }
  const Image colour = Sample({FIT_BITMAP, 24}, 64, 64);
  std::string reason;
  EXPECT_FALSE(CanStore(FIF_GIF, colour.get(), reason));
  refusals.push_back({reason, false, false});

  const std::regex ending(R"(\.([a-z0-9]+))");
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.text);
    int named = 0;
    for (std::sregex_iterator it(refusal.text.begin(), refusal.text.end(), ending), end; it != end; ++it, ++named) {
      const OutputFormat* format = FormatEndingIn(("out" + it->str()).c_str());
      ASSERT_NE(format, nullptr) << it->str();
      EXPECT_NE(format->writer, Writer::kNobody) << it->str();
      EXPECT_TRUE(InSet(format->bitmapDepths, 24)) << it->str();
      if (refusal.transparency) { EXPECT_TRUE(InSet(format->seeThrough, 32)) << it->str(); }
      if (refusal.size) { EXPECT_EQ(format->largestSide, 0u) << it->str(); }
    }
    EXPECT_GT(named, 0) << "names no format to use instead";
  }
}

// Each named compression is found by its name, listed in the help and in
// the parser's list, and coded where it is meant to be: an 8-bit picture
// by every one for any depth, a 1-bit picture by every one; a
// compression for 1-bit pictures alone refuses an 8-bit one and names the
// compressions that take it.
TEST(CompressionNames, OneListReadByTheParserTheHelpAndTheWriter) {
  const Image eight = Sample({FIT_BITMAP, 8}, 16, 16);
  const Image one = Sample({FIT_BITMAP, 1}, 16, 16);
  for (const NamedCompression& entry : NamedCompressions()) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(CompressionNamed(entry.name), &entry);
    EXPECT_EQ(CompressionEntry(entry.value), &entry);
    EXPECT_EQ(CompressionNamed(Upper(entry.name)), nullptr);
    EXPECT_NE(HelpText().find(entry.name), std::string::npos);
    EXPECT_NE(CompressionNames(AnyCompression, " or ").find(entry.name), std::string::npos);
    if (entry.inEveryBuild) { EXPECT_TRUE(TIFFIsCODECConfigured(entry.code)); }
    std::string reason;
    const OwnWriter& tiff = *FormatRow(FIF_TIFF).own;
    EXPECT_TRUE(tiff.takes(one.get(), entry.value, reason)) << reason;
    EXPECT_EQ(tiff.takes(eight.get(), entry.value, reason), !entry.oneBitOnly);
    if (!entry.oneBitOnly) continue;
    const std::string choose = "--compression=";
    ASSERT_NE(reason.find(choose), std::string::npos) << reason;
    for (const NamedCompression& other : NamedCompressions()) {
      EXPECT_EQ(reason.find(other.name, reason.find(choose)) != std::string::npos, !other.oneBitOnly) << reason;
    }
  }
  EXPECT_EQ(CompressionEntry(TiffCompression::kDefault), nullptr);
  EXPECT_EQ(CompressionNames(AnyCompression, ", or ", " for 1-bit pictures"),
            "lzw, deflate, zstd, none, or g4 for 1-bit pictures");
}
