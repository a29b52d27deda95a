/*
 * Loads a page's header without pixels and copies what it holds onto a picture whose pixels come
 * from elsewhere. The shape is compared before the first change, which is why a refusal leaves the
 * picture as it was.
 */
#include "tiff/library_header.h"

#include "image/image.h"

#include <cstring>

namespace {

// The equal colour count also keeps the palette copy within the picture's own palette.
bool SameShape(FIBITMAP* header, FIBITMAP* picture) {
  return FreeImage_GetImageType(header) == FreeImage_GetImageType(picture) &&
         FreeImage_GetBPP(header) == FreeImage_GetBPP(picture) &&
         FreeImage_GetWidth(header) == FreeImage_GetWidth(picture) &&
         FreeImage_GetHeight(header) == FreeImage_GetHeight(picture) &&
         FreeImage_GetColorsUsed(header) == FreeImage_GetColorsUsed(picture);
}

void TakePalette(FIBITMAP* header, FIBITMAP* picture) {
  const unsigned colours = FreeImage_GetColorsUsed(header);
  const RGBQUAD* from = FreeImage_GetPalette(header);
  RGBQUAD* to = FreeImage_GetPalette(picture);
  if (colours && from && to) std::memcpy(to, from, colours * sizeof(RGBQUAD));
}

void TakeTransparency(FIBITMAP* header, FIBITMAP* picture) {
  const unsigned count = FreeImage_GetTransparencyCount(header);
  if (count) FreeImage_SetTransparencyTable(picture, FreeImage_GetTransparencyTable(header), int(count));
  // Set after the table, so that the header's own flag has the last word whatever setting the
  // table did to it.
  FreeImage_SetTransparent(picture, FreeImage_IsTransparent(header));
  RGBQUAD background;
  if (FreeImage_GetBackgroundColor(header, &background)) FreeImage_SetBackgroundColor(picture, &background);
}

void TakeProfile(FIBITMAP* header, FIBITMAP* picture) {
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(header);
  // With no profile in the header, one the picture already has stays.
  if (!profile || profile->size == 0 || !profile->data) return;
  FIICCPROFILE* made = FreeImage_CreateICCProfile(picture, profile->data, long(profile->size));
  // Creating a profile takes only its data and size, so the flags, which tell for instance whether
  // it is CMYK, are copied separately.
  if (made) made->flags = profile->flags;
}

}  // namespace

bool TakeHeader(FIBITMAP* header, FIBITMAP* picture) {
  if (!SameShape(header, picture)) return false;
  TakePalette(header, picture);
  TakeTransparency(header, picture);
  FreeImage_SetDotsPerMeterX(picture, FreeImage_GetDotsPerMeterX(header));
  FreeImage_SetDotsPerMeterY(picture, FreeImage_GetDotsPerMeterY(header));
  TakeProfile(header, picture);
  // The destination comes first here, unlike in the helpers above.
  FreeImage_CloneMetadata(picture, header);
  return true;
}

bool TakeLibraryHeader(TiffBytes bytes, std::uint64_t directory, FIBITMAP* picture) {
  TiffView view(bytes, directory);
  const Image header(FreeImage_LoadFromHandle(FIF_TIFF, view.IO(), view.Handle(), FIF_LOAD_NOPIXELS));
  return header && TakeHeader(header.get(), picture);
}
