/*
 * Carries a page's dots per inch with the picture as a tag of two doubles. When the picture is
 * written, each direction uses a kept value only if it still agrees with the picture's whole dots
 * per metre, so a resolution changed in between wins over the tag.
 */
#include "tiff/exact_resolution.h"

#include "image/image_tag.h"

#include <cmath>

namespace {

const char kKey[] = "StoredResolutionDPI";

// 300 / 0.0254 is about 11811.02, which rounds to 11811, so 300 matches a picture of 11811 dots
// per metre.
bool RoundsTo(double dotsPerInch, unsigned dotsPerMetre) {
  return dotsPerInch > 0 && std::floor(dotsPerInch / 0.0254 + 0.5) == double(dotsPerMetre);
}

double OneToWrite(unsigned dotsPerMetre, const StoredResolution& kept, bool horizontal) {
  const double first = horizontal ? kept.x : kept.y, second = horizontal ? kept.y : kept.x;
  if (RoundsTo(first, dotsPerMetre)) return first;
  if (RoundsTo(second, dotsPerMetre)) return second;
  return dotsPerMetre * 0.0254;
}

}  // namespace

void KeepStoredResolution(FIBITMAP* picture, StoredResolution stored) {
  // Written as negated comparisons so that NaN is refused along with zero and negatives.
  if (!(stored.x > 0) || !(stored.y > 0)) return;
  const double values[] = {stored.x, stored.y};
  SetTag(picture, FIMD_CUSTOM, kKey, FIDT_DOUBLE, 2, values);
}

StoredResolution ResolutionToWrite(FIBITMAP* picture) {
  StoredResolution kept;
  FITAG* tag = nullptr;
  if (FreeImage_GetMetadata(FIMD_CUSTOM, picture, kKey, &tag) && tag && FreeImage_GetTagType(tag) == FIDT_DOUBLE &&
      FreeImage_GetTagCount(tag) == 2) {
    const double* values = static_cast<const double*>(FreeImage_GetTagValue(tag));
    kept = {values[0], values[1]};
  }
  const unsigned x = FreeImage_GetDotsPerMeterX(picture), y = FreeImage_GetDotsPerMeterY(picture);
  return {OneToWrite(x, kept, true), OneToWrite(y, kept, false)};
}
