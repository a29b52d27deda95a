#include "job/output_format.h"

#include "image/image.h"
#include "job/format_from_name.h"
#include "job/format_table.h"
#include "job/library_messages.h"
#include "options/option_table.h"

#include "zem_rotate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

const unsigned kSampleSide = 64;

// Refusals that name the formats to use instead.
const char kNoFormatRefusal[] = "no picture format has this name's ending; end it in .tif, .png, .jpg, .bmp or .webp";
const char kReadOnlyRefusal[] = " pictures can be read but not written; end the name in .tif or .png instead";

std::string NameOf(FREE_IMAGE_FORMAT fif) { return FormatRow(fif).name; }

// The name the library gives a format it reads, which may have no row.
std::string LibraryNameOf(FREE_IMAGE_FORMAT fif) {
  const char* name = FreeImage_GetFormatFromFIF(fif);
  return name ? name : "this format";
}

struct Size {
  unsigned width, height;
};

// The size of `picture` turned by `angle` degrees, as the engine plans
// its canvas (the picture's own for a turn it refuses), up to kSampleSide
// on each side.
Size SampleSize(FIBITMAP* picture, double angle) {
  ZEM_TurnPlan plan{};
  const bool planned = ZEM_PlanTurn(picture, angle, nullptr, ZEM_CROP_NONE, &plan) == ZEM_STATUS_OK;
  const unsigned width = planned ? unsigned(plan.width) : FreeImage_GetWidth(picture);
  const unsigned height = planned ? unsigned(plan.height) : FreeImage_GetHeight(picture);
  return {std::clamp(width, 1u, kSampleSide), std::clamp(height, 1u, kSampleSide)};
}

// A picture of `picture`'s type, depth, palette and transparency table,
// of `size`, every pixel byte `fill`.
Image SampleOf(FIBITMAP* picture, Size size, BYTE fill) {
  const unsigned width = size.width, height = size.height;
  Image sample(FreeImage_AllocateT(FreeImage_GetImageType(picture), int(std::max(width, 1u)), int(std::max(height, 1u)),
                                   int(FreeImage_GetBPP(picture)), FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                   FI_RGBA_BLUE_MASK));
  if (!sample) return sample;
  if (RGBQUAD* palette = FreeImage_GetPalette(sample.get())) {
    std::memcpy(palette, FreeImage_GetPalette(picture), FreeImage_GetColorsUsed(sample.get()) * sizeof(RGBQUAD));
    const int entries = int(FreeImage_GetTransparencyCount(picture));
    if (entries > 0) FreeImage_SetTransparencyTable(sample.get(), FreeImage_GetTransparencyTable(picture), entries);
  }
  for (unsigned y = 0; y < FreeImage_GetHeight(sample.get()); ++y) {
    std::memset(FreeImage_GetScanLine(sample.get(), int(y)), fill, FreeImage_GetLine(sample.get()));
  }
  return sample;
}

// Writes `sample` into memory, quietly; the memory holding what was
// written, or nothing when the writer refused.
Memory Written(FREE_IMAGE_FORMAT fif, FIBITMAP* sample) {
  Memory memory(FreeImage_OpenMemory(nullptr, 0));
  if (!memory) return memory;
  const QuietLibrary quiet;
  const bool taken = FreeImage_SaveToMemory(fif, sample, memory.get(), 0) != 0;
  const bool codecErrors = !TakeCodecErrors().empty();
  if (!taken || codecErrors) memory.reset();
  return memory;
}

// Whether what `fif` wrote can be read back to check it: the format is
// read, and its row says the reader can be trusted with it.
bool ReadsBackSafely(FREE_IMAGE_FORMAT fif) { return FreeImage_FIFSupportsReading(fif) && FormatRow(fif).readsBack; }

// What the library reads back of `memory` in `fif`, quietly.
Image ReadBack(FREE_IMAGE_FORMAT fif, FIMEMORY* memory) {
  FreeImage_SeekMemory(memory, 0, SEEK_SET);
  const QuietLibrary quiet;
  return Image(FreeImage_LoadFromMemory(fif, memory, 0));
}

// The library's claims are not the whole story (its JPEG writer says it
// takes 32 bits, meaning CMYK, and refuses RGBA; its JPEG 2000 writer
// refuses pictures under 32 pixels on a side; its PSD writer writes 1-bit
// pictures that its reader cannot read), so the writer is asked, and what
// it wrote is read back where the format can be read.
bool WriterTakes(FREE_IMAGE_FORMAT fif, FIBITMAP* picture, Size size) {
  Image sample = SampleOf(picture, size, 0);
  Memory memory = sample ? Written(fif, sample.get()) : nullptr;
  if (!memory) return false;
  if (!ReadsBackSafely(fif)) return true;
  Image back = ReadBack(fif, memory.get());
  return back && FreeImage_GetWidth(back.get()) == FreeImage_GetWidth(sample.get()) &&
         FreeImage_GetHeight(back.get()) == FreeImage_GetHeight(sample.get());
}

// Whether the format's row lists `picture`'s depth or sample type.
bool ListsKind(const OutputFormat& format, FIBITMAP* picture) {
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(picture);
  return type == FIT_BITMAP ? InSet(format.bitmapDepths, FreeImage_GetBPP(picture)) : InSet(format.sampleTypes, type);
}

// Whether `fif` stores a picture of `picture`'s kind at `size` (quietly,
// without a reason): listed in its row, and taken by its writer, the
// program's own with the default compression or the library's, asked.
bool StoresKindAtSize(FREE_IMAGE_FORMAT fif, FIBITMAP* picture, Size size) {
  const OutputFormat& format = FormatRow(fif);
  if (format.writer == Writer::kNobody || !ListsKind(format, picture)) return false;
  if (format.writer == Writer::kProgram) {
    std::string reason;
    return format.own->takes(picture, TiffCompression::kDefault, reason);
  }
  return WriterTakes(fif, picture, size);
}

std::string Kind(FIBITMAP* picture) {
  if (FreeImage_GetImageType(picture) != FIT_BITMAP) return "pictures of this sample type";
  return std::to_string(FreeImage_GetBPP(picture)) + "-bit pictures";
}

// The index of the first entry that the transparency table makes less
// than opaque, or -1.
int SeeThroughEntry(FIBITMAP* picture) {
  const BYTE* table = FreeImage_GetTransparencyTable(picture);
  const unsigned entries = std::min(FreeImage_GetTransparencyCount(picture), FreeImage_GetColorsUsed(picture));
  for (unsigned i = 0; table && i < entries; ++i) {
    if (table[i] < 255) return int(i);
  }
  return -1;
}

bool HasSeeThroughAlpha(FIBITMAP* picture) {
  bool below = false, above = false;
  for (unsigned y = 0; y < FreeImage_GetHeight(picture) && !(below && above); ++y) {
    const BYTE* row = FreeImage_GetScanLine(picture, int(y));
    for (unsigned x = 0; x < FreeImage_GetWidth(picture); ++x) {
      below |= row[4 * x + FI_RGBA_ALPHA] < 255;
      above |= row[4 * x + FI_RGBA_ALPHA] > 0;
    }
  }
  return below && above;
}

// The entry a palette sample's pixels take to be see-through (a 1-bit
// picture's byte 0xFF sets every pixel to entry 1).
BYTE SeeThroughFill(FIBITMAP* picture) {
  const int entry = SeeThroughEntry(picture);
  if (FreeImage_GetBPP(picture) == 1) return entry == 1 ? 0xFF : 0x00;
  if (FreeImage_GetBPP(picture) == 4) return BYTE(entry * 0x11);
  return BYTE(entry);
}

bool ReadsBackSeeThrough(FIBITMAP* back) {
  if (FreeImage_GetImageType(back) != FIT_BITMAP) return false;
  if (FreeImage_GetBPP(back) == 32) return FreeImage_GetScanLine(back, 0)[FI_RGBA_ALPHA] < 255;
  const BYTE* table = FreeImage_GetTransparencyTable(back);
  if (!table || FreeImage_GetBPP(back) > 8) return false;
  const BYTE* row = FreeImage_GetScanLine(back, 0);
  const unsigned bpp = FreeImage_GetBPP(back);
  const unsigned index = bpp == 8 ? row[0] : bpp == 4 ? row[0] >> 4 : row[0] >> 7;
  return index < FreeImage_GetTransparencyCount(back) && table[index] < 255;
}

}  // namespace

bool ChooseOutputFormat(const char* name, bool standardOutput, FREE_IMAGE_FORMAT& fif, std::string& reason) {
  if (standardOutput) {
    fif = StandardOutputFormat().fif;
    return true;
  }
  const OutputFormat* format = FormatEndingIn(name);
  if (format && format->writer != Writer::kNobody) {
    fif = format->fif;
    return true;
  }
  fif = format ? format->fif : FormatFromName(name);
  if (format) {
    reason = format->refusal;
  } else if (fif == FIF_UNKNOWN) {
    reason = kNoFormatRefusal;
  } else {
    reason = LibraryNameOf(fif) + kReadOnlyRefusal;
  }
  return false;
}

bool CanStore(FREE_IMAGE_FORMAT fif, FIBITMAP* picture, std::string& reason, double angle) {
  const Size size = SampleSize(picture, angle);
  if (StoresKindAtSize(fif, picture, size)) return true;
  std::string instead;
  for (const OutputFormat& other : OutputFormats()) {
    if (other.suggested && other.fif != fif && StoresKindAtSize(other.fif, picture, size)) {
      instead += std::string(instead.empty() ? "" : " or ") + "." + other.endings.front();
    }
  }
  const bool small = size.width < kSampleSide || size.height < kSampleSide;
  if (small && StoresKindAtSize(fif, picture, {kSampleSide, kSampleSide})) {
    reason = NameOf(fif) + " cannot store " + Kind(picture) + " of " + std::to_string(size.width) + " x " +
             std::to_string(size.height) + " pixels (its writer refuses that size)";
  } else {
    reason = NameOf(fif) + " cannot store " + Kind(picture);
  }
  if (!instead.empty()) reason += "; end the output's name in " + instead + " instead";
  return false;
}

bool HasTransparency(FIBITMAP* picture) {
  if (FreeImage_GetImageType(picture) != FIT_BITMAP) return false;
  const unsigned bpp = FreeImage_GetBPP(picture);
  if (bpp == 32) return HasSeeThroughAlpha(picture);
  return bpp <= 8 && SeeThroughEntry(picture) >= 0;
}

bool KeepsTransparency(FREE_IMAGE_FORMAT fif, FIBITMAP* picture, double angle) {
  // Writers are asked only at the depths their row names (some are not to
  // be handed others: the WebP writer aborts on 8 bits).
  const OutputFormat& format = FormatRow(fif);
  if (!InSet(format.seeThrough, FreeImage_GetBPP(picture))) return false;
  // Nor is a writer handed a sample type its row leaves out (the WebP
  // writer crashes on 32-bit ones): the store check refuses the picture.
  if (FreeImage_GetImageType(picture) != FIT_BITMAP && !ListsKind(format, picture)) return true;
  if (format.writer != Writer::kLibrary) {
    return format.writer == Writer::kProgram && FreeImage_GetImageType(picture) == FIT_BITMAP;
  }
  const bool palette = FreeImage_GetBPP(picture) <= 8;
  Image sample = SampleOf(picture, SampleSize(picture, angle), palette ? SeeThroughFill(picture) : 0x80);
  if (!sample) return false;
  Memory memory = Written(fif, sample.get());
  if (!memory) return false;
  if (!ReadsBackSafely(fif)) return !palette;  // an alpha channel written is kept
  Image back = ReadBack(fif, memory.get());
  return back && ReadsBackSeeThrough(back.get());
}

namespace {

// The first endings of the suggested formats but `fif`: ".png or .tif".
std::string OtherSuggestedEndings(FREE_IMAGE_FORMAT fif) {
  std::string endings;
  for (const OutputFormat& other : OutputFormats()) {
    if (other.suggested && other.fif != fif) {
      endings += std::string(endings.empty() ? "" : " or ") + "." + other.endings.front();
    }
  }
  return endings;
}

}  // namespace

std::string TransparencyRefusal(FREE_IMAGE_FORMAT fif) {
  return NameOf(fif) + " cannot store transparency; add " + ShortOption(Option::kBackground) +
         " white (or another opaque colour) to flatten the picture over it, or end the output's name in " +
         OtherSuggestedEndings(fif);
}

int SaveFlagsFor(FREE_IMAGE_FORMAT fif, int quality) {
  // The EXR writer halves floats unless told to keep them whole.
  if (fif == FIF_EXR) return EXR_FLOAT;
  quality = std::clamp(quality, 1, 100);
  switch (FormatRow(fif).quality) {
    case QualityUse::kQuality: return quality;
    case QualityUse::kRatio: return int(std::min(512.0, std::round(std::pow(2.0, (100 - quality) / 10.0))));
    case QualityUse::kNone: break;
  }
  return 0;
}

int ChosenQuality(int userQuality, int inputQuality) {
  if (userQuality > 0) return userQuality;
  return inputQuality > 0 ? inputQuality : 90;
}

bool FitsSizeLimits(FREE_IMAGE_FORMAT fif, unsigned width, unsigned height, std::string& reason) {
  const OutputFormat& format = FormatRow(fif);
  const unsigned largest = format.largestSide ? format.largestSide : ~0u;
  if ((!format.square || width == height) && width >= format.leastSide && height >= format.leastSide &&
      width <= largest && height <= largest) {
    return true;
  }
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  const std::string instead = "; end the output's name in " + OtherSuggestedEndings(fif) + " instead";
  if (format.square) {
    reason = NameOf(fif) + " stores square pictures of " + std::to_string(format.leastSide) + " to " +
             std::to_string(largest) + " pixels a side alone, and the result is " + size + instead;
  } else {
    reason = NameOf(fif) + " stores pictures of up to " + std::to_string(largest) +
             " pixels a side, and the result is " + size + instead;
  }
  return false;
}

bool PngTakesProfile(FIBITMAP* picture) {
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(picture);
  if (!profile || profile->size == 0 || !profile->data) return true;
  const auto* bytes = static_cast<const unsigned char*>(profile->data);
  const std::size_t size = profile->size;
  auto word = [bytes](std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 |
           bytes[at + 3];
  };
  if (size < 132 || word(0) != size || std::memcmp(bytes + 36, "acsp", 4) != 0) return false;
  // libpng's other refusals: a rendering intent past 16 bits, a PCS
  // illuminant other than D50, an abstract or device-link profile, a PCS
  // other than XYZ or Lab.
  static const unsigned char kD50[12] = {0, 0, 0xF6, 0xD6, 0, 1, 0, 0, 0, 0, 0xD3, 0x2D};
  if (word(64) > 0xFFFF || std::memcmp(bytes + 68, kD50, sizeof kD50) != 0) return false;
  if (std::memcmp(bytes + 12, "abst", 4) == 0 || std::memcmp(bytes + 12, "link", 4) == 0) return false;
  if (std::memcmp(bytes + 20, "XYZ ", 4) != 0 && std::memcmp(bytes + 20, "Lab ", 4) != 0) return false;
  const std::uint32_t tags = word(128);
  if (tags > (size - 132) / 12) return false;
  for (std::uint32_t i = 0; i < tags; ++i) {
    const std::uint32_t offset = word(132 + 12 * i + 4), length = word(132 + 12 * i + 8);
    if (offset > size || length > size - offset) return false;
  }
  const FREE_IMAGE_COLOR_TYPE colour = FreeImage_GetColorType(picture);
  const bool grey = colour == FIC_MINISBLACK || colour == FIC_MINISWHITE;
  return std::memcmp(bytes + 16, grey ? "GRAY" : "RGB ", 4) == 0;
}
