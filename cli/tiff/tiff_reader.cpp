/*
 * One handle, opened on the calling thread, yields the page's resolution and plan and then goes to
 * DecodePage, after which TakeLibraryHeader completes the picture. A null at any step leaves the
 * page to the image library.
 */
#include "tiff/tiff_reader.h"

#include "tiff/library_header.h"
#include "tiff/tiff_band_team.h"

namespace {

StoredResolution ResolutionOf(TIFF* tiff) {
  std::uint16_t unit = RESUNIT_INCH;
  float x = 0, y = 0;
  StoredResolution resolution;
  // Both values are stored or neither: another unit, or one tag missing, leaves the default.
  if (TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit) && unit == RESUNIT_INCH &&
      TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y)) {
    resolution.x = x;
    resolution.y = y;
  }
  return resolution;
}

}  // namespace

Image ReadTiffPage(TiffBytes bytes, std::uint64_t directory, int threads, StoredResolution& resolution,
                   const std::function<void(std::uint64_t)>& decoded) {
  const TiffReading first(bytes, directory);
  if (!first.Tiff() || !first.Errors().empty()) return nullptr;
  // Set before planning, so a page refused below still reports it.
  resolution = ResolutionOf(first.Tiff());
  TiffReadPlan plan;
  if (!PlanTiffRead(first.Tiff(), plan)) return nullptr;
  Image picture = DecodePage(first, bytes, directory, plan, threads, decoded);
  if (picture && !TakeLibraryHeader(bytes, directory, picture.get())) picture.reset();
  return picture;
}
