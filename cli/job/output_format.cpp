#include "job/output_format.h"

#include "job/library_messages.h"
#include "tiff/tiff_layout.h"

#include <cstring>

namespace {

std::string NameOf(FREE_IMAGE_FORMAT fif) {
  const char* name = FreeImage_GetFormatFromFIF(fif);
  return name ? name : "this format";
}

// Writes a one-pixel picture of the same kind into memory, quietly. The
// library's claims are not the whole story (its JPEG writer says it takes
// 32 bits, meaning CMYK, and refuses RGBA), so the writer is asked itself.
bool WriterTakes(FREE_IMAGE_FORMAT fif, FIBITMAP* picture) {
  const unsigned bpp = FreeImage_GetBPP(picture);
  FIBITMAP* sample = FreeImage_AllocateT(FreeImage_GetImageType(picture), 1, 1, static_cast<int>(bpp), 0, 0, 0);
  FIMEMORY* memory = FreeImage_OpenMemory(nullptr, 0);
  bool taken = false;
  if (sample && memory) {
    if (RGBQUAD* palette = FreeImage_GetPalette(sample)) {
      std::memcpy(palette, FreeImage_GetPalette(picture), FreeImage_GetColorsUsed(sample) * sizeof(RGBQUAD));
    }
    SetLibraryMessagesQuiet(true);
    taken = FreeImage_SaveToMemory(fif, sample, memory, 0) != 0;
    SetLibraryMessagesQuiet(false);
    TakeCodecErrors();
    TakeLibraryMessages();
  }
  if (memory) FreeImage_CloseMemory(memory);
  if (sample) FreeImage_Unload(sample);
  return taken;
}

bool Stores(FREE_IMAGE_FORMAT fif, FIBITMAP* picture) {
  if (fif == FIF_TIFF) {  // the program's own writer
    TiffLayout layout;
    std::string reason;
    return LayoutOf(picture, TiffCompression::kDefault, layout, reason);
  }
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
  reason = NameOf(fif) + " cannot store " + Kind(picture) +
           (instead.empty() ? "" : "; end the output's name in " + instead + " instead");
  return false;
}
