#include "job/output_format.h"

#include "job/format_from_name.h"
#include "job/image.h"
#include "job/library_messages.h"
#include "jpeg/jpeg_writer.h"
#include "options/option_table.h"
#include "tiff/tiff_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

const unsigned kSampleSide = 64;

std::string NameOf(FREE_IMAGE_FORMAT fif) {
  const char* name = FreeImage_GetFormatFromFIF(fif);
  return name ? name : "this format";
}

struct Size {
  unsigned width, height;
};

// The least size of `picture` turned by `angle` degrees (the engine's
// canvas is at least as large), up to kSampleSide on each side.
Size SampleSize(FIBITMAP* picture, double angle) {
  const double radians = std::isfinite(angle) ? std::fmod(angle, 180.0) * M_PI / 180.0 : 0.0;
  const double c = std::fabs(std::cos(radians)), s = std::fabs(std::sin(radians));
  const double width = FreeImage_GetWidth(picture), height = FreeImage_GetHeight(picture);
  const double turnedWidth = std::floor(width * c + height * s + 1e-9), turnedHeight = std::floor(width * s + height * c + 1e-9);
  return {unsigned(std::clamp(turnedWidth, 1.0, double(kSampleSide))),
          unsigned(std::clamp(turnedHeight, 1.0, double(kSampleSide)))};
}

// A picture of `picture`'s type, depth, palette and transparency table,
// of `size`, every pixel byte `fill`.
Image SampleOf(FIBITMAP* picture, Size size, BYTE fill) {
  const unsigned width = size.width, height = size.height;
  Image sample(FreeImage_AllocateT(FreeImage_GetImageType(picture), int(std::max(width, 1u)), int(std::max(height, 1u)),
                                   int(FreeImage_GetBPP(picture)), FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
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
// read, and its reader does not leak (the PSD reader leaks on every
// picture; its writer's limits are known instead).
bool ReadsBackSafely(FREE_IMAGE_FORMAT fif) { return FreeImage_FIFSupportsReading(fif) && fif != FIF_PSD; }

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

bool Stores(FREE_IMAGE_FORMAT fif, FIBITMAP* picture, Size size) {
  if (fif == FIF_TIFF) {  // the program's own writer
    TiffLayout layout;
    std::string reason;
    return LayoutOf(picture, TiffCompression::kDefault, layout, reason);
  }
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(picture);
  if (!FreeImage_FIFSupportsExportType(fif, type)) return false;
  const unsigned bpp = FreeImage_GetBPP(picture);
  if (type == FIT_BITMAP && !FreeImage_FIFSupportsExportBPP(fif, static_cast<int>(bpp))) return false;
  // The PSD writer's bitmaps under 24 bits and its float pictures are files
  // its own reader cannot read, and that reader leaks: known, not asked.
  if (fif == FIF_PSD && ((type == FIT_BITMAP && bpp < 24) || type == FIT_FLOAT)) return false;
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
    fif = FIF_TIFF;
    return true;
  }
  fif = FormatFromName(name);
  if (fif == FIF_UNKNOWN) {
    reason = "no picture format has this name's ending; end it in .tif, .png, .jpg, .bmp or .webp";
    return false;
  }
  if (!FreeImage_FIFSupportsWriting(fif)) {
    reason = NameOf(fif) + " pictures can be read but not written; end the name in .tif or .png instead";
    return false;
  }
  // The library's JPEG-XR writer writes nothing, for any picture, and reads
  // memory it should not on the way.
  if (fif == FIF_JXR) {
    reason = "the image library cannot write JPEG-XR pictures; end the name in .tif, .png or .webp instead";
    return false;
  }
  return true;
}

bool CanStore(FREE_IMAGE_FORMAT fif, FIBITMAP* picture, std::string& reason, double angle) {
  const Size size = SampleSize(picture, angle);
  if (Stores(fif, picture, size)) return true;
  std::string instead;
  for (FREE_IMAGE_FORMAT other : {FIF_TIFF, FIF_PNG}) {
    if (other != fif && Stores(other, picture, size)) instead += std::string(instead.empty() ? "" : " or ") + "." + (other == FIF_TIFF ? "tif" : "png");
  }
  const bool small = size.width < kSampleSide || size.height < kSampleSide;
  if (small && Stores(fif, picture, {kSampleSide, kSampleSide})) {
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
  // Some writers are not to be handed depths they do not claim (the WebP
  // writer aborts on 8 bits).
  if (!FreeImage_FIFSupportsExportBPP(fif, int(FreeImage_GetBPP(picture)))) return false;
  const bool palette = FreeImage_GetBPP(picture) <= 8;
  Image sample = SampleOf(picture, SampleSize(picture, angle), palette ? SeeThroughFill(picture) : 0x80);
  if (!sample) return false;
  Memory memory = Written(fif, sample.get());
  if (!memory) return false;
  if (!ReadsBackSafely(fif)) return fif == FIF_PSD && !palette;  // a PSD's alpha channel
  Image back = ReadBack(fif, memory.get());
  return back && ReadsBackSeeThrough(back.get());
}

std::string TransparencyRefusal(FREE_IMAGE_FORMAT fif) {
  return NameOf(fif) + " cannot store transparency; add " + ShortOption(Option::kBackground) +
         " white (or another opaque colour) to flatten the picture over it, or end the output's name in .png or .tif";
}

int SaveFlagsFor(FREE_IMAGE_FORMAT fif, int quality) {
  quality = std::clamp(quality, 1, 100);
  switch (fif) {
    case FIF_JPEG:
    case FIF_WEBP:
      return quality;
    case FIF_J2K:
    case FIF_JP2:
      return int(std::min(512.0, std::round(std::pow(2.0, (100 - quality) / 10.0))));
    default:
      return 0;
  }
}

int ChosenQuality(int userQuality, int inputQuality) {
  if (userQuality > 0) return userQuality;
  return inputQuality > 0 ? inputQuality : 90;
}

bool FitsSizeLimits(FREE_IMAGE_FORMAT fif, FIBITMAP* result, std::string& reason) {
  const unsigned width = FreeImage_GetWidth(result), height = FreeImage_GetHeight(result);
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  const std::string instead = "; end the output's name in .png or .tif instead";
  unsigned largest = 0;
  switch (fif) {
    case FIF_ICO:
      if (width == height && width >= 16 && width <= 256) return true;
      reason = "ICO stores square pictures of 16 to 256 pixels a side alone, and the result is " + size + instead;
      return false;
    case FIF_JPEG: largest = kLargestJpegSide; break;
    case FIF_WEBP: largest = 16383; break;
    case FIF_GIF:
    case FIF_TARGA: largest = 65535; break;
    default: return true;
  }
  if (width <= largest && height <= largest) return true;
  reason = NameOf(fif) + " stores pictures of up to " + std::to_string(largest) + " pixels a side, and the result is " +
           size + instead;
  return false;
}

bool PngTakesProfile(FIBITMAP* picture) {
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(picture);
  if (!profile || profile->size == 0 || !profile->data) return true;
  const auto* bytes = static_cast<const unsigned char*>(profile->data);
  const std::size_t size = profile->size;
  auto word = [bytes](std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
  };
  if (size < 132 || word(0) != size || std::memcmp(bytes + 36, "acsp", 4) != 0) return false;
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
