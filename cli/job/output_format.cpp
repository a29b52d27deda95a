#include "job/output_format.h"

#include "job/library_messages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

struct Unloader {
  void operator()(FIBITMAP* image) const { FreeImage_Unload(image); }
};
using Owned = std::unique_ptr<FIBITMAP, Unloader>;

struct MemoryCloser {
  void operator()(FIMEMORY* memory) const { FreeImage_CloseMemory(memory); }
};
using OwnedMemory = std::unique_ptr<FIMEMORY, MemoryCloser>;

const unsigned kSampleSide = 64;

std::string NameOf(FREE_IMAGE_FORMAT fif) {
  const char* name = FreeImage_GetFormatFromFIF(fif);
  return name ? name : "this format";
}

// A picture of `picture`'s type, depth, palette and transparency table,
// of its size up to kSampleSide on each side, every pixel byte `fill`.
Owned SampleOf(FIBITMAP* picture, BYTE fill) {
  const unsigned width = std::min(FreeImage_GetWidth(picture), kSampleSide);
  const unsigned height = std::min(FreeImage_GetHeight(picture), kSampleSide);
  Owned sample(FreeImage_AllocateT(FreeImage_GetImageType(picture), int(std::max(width, 1u)), int(std::max(height, 1u)),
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
OwnedMemory Written(FREE_IMAGE_FORMAT fif, FIBITMAP* sample) {
  OwnedMemory memory(FreeImage_OpenMemory(nullptr, 0));
  if (!memory) return memory;
  SetLibraryMessagesQuiet(true);
  const bool taken = FreeImage_SaveToMemory(fif, sample, memory.get(), 0) != 0;
  SetLibraryMessagesQuiet(false);
  const bool codecErrors = !TakeCodecErrors().empty();
  TakeLibraryMessages();
  if (!taken || codecErrors) memory.reset();
  return memory;
}

// The library's claims are not the whole story (its JPEG writer says it
// takes 32 bits, meaning CMYK, and refuses RGBA; its JPEG 2000 writer
// refuses pictures under 32 pixels on a side), so the writer is asked.
bool WriterTakes(FREE_IMAGE_FORMAT fif, FIBITMAP* picture) {
  Owned sample = SampleOf(picture, 0);
  return sample && Written(fif, sample.get()) != nullptr;
}

bool Stores(FREE_IMAGE_FORMAT fif, FIBITMAP* picture) {
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(picture);
  if (!FreeImage_FIFSupportsExportType(fif, type)) return false;
  if (type == FIT_BITMAP && !FreeImage_FIFSupportsExportBPP(fif, static_cast<int>(FreeImage_GetBPP(picture)))) {
    return false;
  }
  return WriterTakes(fif, picture);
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
  // The library is given the extension alone: it has no business with the path.
  const char* slash = std::strrchr(name, '/');
  const char* dot = std::strrchr(slash ? slash : name, '.');
  fif = dot && std::strlen(dot) <= 16 ? FreeImage_GetFIFFromFilename((std::string("x") + dot).c_str()) : FIF_UNKNOWN;
  if (fif == FIF_UNKNOWN) {
    reason = "no picture format has this name's ending; end it in .tif, .png, .jpg, .bmp or .webp";
    return false;
  }
  if (!FreeImage_FIFSupportsWriting(fif)) {
    reason = NameOf(fif) + " pictures can be read but not written; end the name in .tif or .png instead";
    return false;
  }
  return true;
}

bool CanStore(FREE_IMAGE_FORMAT fif, FIBITMAP* picture, std::string& reason) {
  if (Stores(fif, picture)) return true;
  std::string instead;
  for (FREE_IMAGE_FORMAT other : {FIF_TIFF, FIF_PNG}) {
    if (other != fif && Stores(other, picture)) instead += std::string(instead.empty() ? "" : " or ") + "." + (other == FIF_TIFF ? "tif" : "png");
  }
  reason = NameOf(fif) + " cannot store " + Kind(picture);
  if (fif == FIF_J2K || fif == FIF_JP2) {
    if (FreeImage_GetWidth(picture) < 32 || FreeImage_GetHeight(picture) < 32) reason += " under 32 pixels on a side";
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

bool KeepsTransparency(FREE_IMAGE_FORMAT fif, FIBITMAP* picture) {
  const bool palette = FreeImage_GetBPP(picture) <= 8;
  Owned sample = SampleOf(picture, palette ? SeeThroughFill(picture) : 0x80);
  if (!sample) return false;
  OwnedMemory memory = Written(fif, sample.get());
  if (!memory || !FreeImage_FIFSupportsReading(fif)) return false;
  FreeImage_SeekMemory(memory.get(), 0, SEEK_SET);
  SetLibraryMessagesQuiet(true);
  Owned back(FreeImage_LoadFromMemory(fif, memory.get(), 0));
  SetLibraryMessagesQuiet(false);
  TakeCodecErrors();
  TakeLibraryMessages();
  return back && ReadsBackSeeThrough(back.get());
}

std::string TransparencyRefusal(FREE_IMAGE_FORMAT fif) {
  return NameOf(fif) +
         " cannot store transparency; add -b white (or another opaque colour) to flatten the picture over it, or "
         "end the output's name in .png or .tif";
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
