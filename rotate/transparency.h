// Transparency: alpha channels, and palette pictures' transparency tables.
//
// A picture with an alpha channel (32-bit, RGBA16, RGBAF) has varying
// alpha when at least one pixel's alpha is below opaque (255, 65535, 1.0)
// and at least one is above 0 (alpha 0 everywhere is an unused fourth
// byte). Such a picture is sheared on premultiplied colours against a
// transparent background (0 in every sample), and divided back afterwards.
// Bytes: c x a / 255 rounded, back as min(255, round(c x 255 / a)); 16
// bits: (c x a + 32767) div 65535, back as min(65535, (c x 65535 + a div 2)
// div a); floats: c x a, back as c / a. Alpha 0 (for floats, 0 or below)
// comes back as transparent white.
#ifndef ZEM_ROTATE_TRANSPARENCY_H
#define ZEM_ROTATE_TRANSPARENCY_H

#include <FreeImage.h>

#include "samples.h"

namespace zem {

enum class AlphaUse {
  kNoAlpha,  // no alpha channel
  kOpaque,   // some alpha above 0, none below opaque
  kUnused,   // alpha 0 everywhere
  kVarying,  // some below opaque and some above 0
};
AlphaUse AlphaUseOf(FIBITMAP* image);
void PremultiplyRow(const SampleLayout& layout, const BYTE* in, BYTE* out, long long width);  // in may be out
void UnpremultiplyRow(const SampleLayout& layout, BYTE* pixels, long long width);             // in place

// A palette picture's transparency table: the entries it holds (at most the
// palette's), whether any is below 255, the lowest fully transparent index
// (-1 for none), and a copy onto another picture of the same depth.
int TransparencyCountOf(FIBITMAP* image);
bool HasSeeThroughEntries(FIBITMAP* image);
int ClearIndexOf(FIBITMAP* image);
void CopyTransparency(FIBITMAP* from, FIBITMAP* to);

}  // namespace zem

#endif
