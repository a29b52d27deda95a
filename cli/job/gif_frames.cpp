#include "job/gif_frames.h"

#include "image/image_tag.h"

#include "job/carry_over.h"
#include "job/output_format.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

const BYTE kOpaque = 128;  // the least alpha a GIF shows as a colour
const BYTE kLeaveInPlace = 1, kClearToBackground = 2;

std::uint32_t ColourOf(const BYTE* pixel) {
  return std::uint32_t(pixel[FI_RGBA_RED]) << 16 | std::uint32_t(pixel[FI_RGBA_GREEN]) << 8 | pixel[FI_RGBA_BLUE];
}

RGBQUAD Entry(std::uint32_t colour) {
  RGBQUAD entry{};
  entry.rgbRed = BYTE(colour >> 16);
  entry.rgbGreen = BYTE(colour >> 8);
  entry.rgbBlue = BYTE(colour);
  return entry;
}

// Gives `frame` a transparency table that makes its last entry see-through
// and every other opaque.
void MakeLastEntrySeeThrough(FIBITMAP* frame) {
  BYTE table[256];
  std::fill(table, table + 255, BYTE(255));
  table[255] = 0;
  FreeImage_SetTransparencyTable(frame, table, 256);
}

bool HasClearPixels(FIBITMAP* composed) {
  const unsigned width = FreeImage_GetWidth(composed), height = FreeImage_GetHeight(composed);
  for (unsigned y = 0; y < height; ++y) {
    const BYTE* row = FreeImage_GetScanLine(composed, int(y));
    for (unsigned x = 0; x < width; ++x) {
      if (row[4 * x + FI_RGBA_ALPHA] < kOpaque) return true;
    }
  }
  return false;
}

std::uint32_t ColourOf(const RGBQUAD& entry) {
  return std::uint32_t(entry.rgbRed) << 16 | std::uint32_t(entry.rgbGreen) << 8 | entry.rgbBlue;
}

// The entries of a palette being made, each colour's the first time it is
// met, up to `most` of them (a see-through entry is kept apart, the last).
class PaletteMaker {
 public:
  explicit PaletteMaker(unsigned most) : most_(most) { entries_.reserve(2 * most); }
  // The entry of `colour`, made when it is new; false when there is no
  // room for it.
  bool EntryFor(std::uint32_t colour, BYTE& entry) {
    if (colour == lastColour_ && !order_.empty()) {
      entry = lastEntry_;
      return true;
    }
    auto found = entries_.find(colour);
    if (found == entries_.end()) {
      if (order_.size() == most_) return false;
      found = entries_.emplace(colour, BYTE(order_.size())).first;
      order_.push_back(colour);
    }
    lastColour_ = colour;
    lastEntry_ = entry = found->second;
    return true;
  }
  void Fill(RGBQUAD* palette) const {
    std::fill(palette, palette + 256, RGBQUAD{});  // unused entries black, not a new picture's grey ramp
    for (std::size_t i = 0; i < order_.size(); ++i) palette[i] = Entry(order_[i]);
  }

 private:
  std::unordered_map<std::uint32_t, BYTE> entries_;
  std::vector<std::uint32_t> order_;
  std::size_t most_;
  std::uint32_t lastColour_ = 0;
  BYTE lastEntry_ = 0;
};

// The frame with a palette of exactly `also` (when given) and its shown
// colours, and a clear last entry when `clear`; none when they do not fit.
Image ExactFrame(FIBITMAP* composed, bool clear, const RGBQUAD* also) {
  const unsigned width = FreeImage_GetWidth(composed), height = FreeImage_GetHeight(composed);
  Image frame(FreeImage_Allocate(int(width), int(height), 8));
  if (!frame) return nullptr;
  PaletteMaker maker(clear ? 255 : 256);
  BYTE entry = 0;
  if (also) maker.EntryFor(ColourOf(*also), entry);
  for (unsigned y = 0; y < height; ++y) {
    const BYTE* from = FreeImage_GetScanLine(composed, int(y));
    BYTE* to = FreeImage_GetScanLine(frame.get(), int(y));
    for (unsigned x = 0; x < width; ++x) {
      const BYTE* pixel = from + 4 * x;
      if (pixel[FI_RGBA_ALPHA] < kOpaque) {
        to[x] = 255;
      } else if (maker.EntryFor(ColourOf(pixel), entry)) {
        to[x] = entry;
      } else {
        return nullptr;
      }
    }
  }
  maker.Fill(FreeImage_GetPalette(frame.get()));
  if (clear) MakeLastEntrySeeThrough(frame.get());
  return frame;
}

// The frame through the library's colour quantization, leaving the last
// entries for `also` (when given) and a clear one (when `clear`).
Image QuantizedFrame(FIBITMAP* composed, bool clear, const RGBQUAD* also) {
  const Image colour(FreeImage_ConvertTo24Bits(composed));
  if (!colour) return nullptr;
  const int kept = 256 - (clear ? 1 : 0) - (also ? 1 : 0);
  Image frame(FreeImage_ColorQuantizeEx(colour.get(), FIQ_WUQUANT, kept, 0, nullptr));
  if (!frame) return nullptr;
  RGBQUAD* palette = FreeImage_GetPalette(frame.get());
  if (also) palette[kept] = *also;
  if (!clear) return frame;
  const unsigned width = FreeImage_GetWidth(composed), height = FreeImage_GetHeight(composed);
  for (unsigned y = 0; y < height; ++y) {
    const BYTE* from = FreeImage_GetScanLine(composed, int(y));
    BYTE* to = FreeImage_GetScanLine(frame.get(), int(y));
    for (unsigned x = 0; x < width; ++x) {
      if (from[4 * x + FI_RGBA_ALPHA] < kOpaque) to[x] = 255;
    }
  }
  palette[255] = Entry(0);
  MakeLastEntrySeeThrough(frame.get());
  return frame;
}

// Whether the animation shows or stores anything see-through.
bool AnySeeThrough(const Pages& composed, const Pages& stored) {
  for (const Image& frame : stored) {
    if (HasTransparency(frame.get())) return true;
  }
  for (const Image& frame : composed) {
    if (HasClearPixels(frame.get())) return true;
  }
  return false;
}

void SetByte(FIBITMAP* frame, const char* key, BYTE value) { SetTag(frame, FIMD_ANIMATION, key, FIDT_BYTE, 1, &value); }

}  // namespace

Image PaletteFrame(FIBITMAP* composed, bool clear, const RGBQUAD* also) {
  clear = clear || HasClearPixels(composed);
  Image frame = ExactFrame(composed, clear, also);
  if (!frame) frame = QuantizedFrame(composed, clear, also);
  if (frame) CarryDescription(composed, frame.get());
  return frame;
}

bool MakeGifFrames(Pages& composed, const Pages& stored, const ZEM_Colour* background, bool corners) {
  const bool clearCorners = corners && (background ? background->alpha == 0 : AnySeeThrough(composed, stored));
  RGBQUAD cornerColour = Entry(0xFFFFFF);  // a picture's own corners, when it shows nothing see-through
  if (background) {
    cornerColour.rgbRed = background->red;
    cornerColour.rgbGreen = background->green;
    cornerColour.rgbBlue = background->blue;
  }
  const RGBQUAD* also = corners && !clearCorners ? &cornerColour : nullptr;
  for (Image& frame : composed) {
    frame = PaletteFrame(frame.get(), clearCorners, also);
    if (!frame) return false;
  }
  for (std::size_t i = 0; i < composed.size(); ++i) {
    const bool nextSeeThrough = HasTransparency(composed[(i + 1) % composed.size()].get());
    SetByte(composed[i].get(), "DisposalMethod", nextSeeThrough ? kClearToBackground : kLeaveInPlace);
  }
  FITAG* loop = nullptr;
  if (!composed.empty() && !stored.empty() && FreeImage_GetMetadata(FIMD_ANIMATION, stored[0].get(), "Loop", &loop) &&
      loop) {
    FreeImage_SetMetadata(FIMD_ANIMATION, composed[0].get(), "Loop", loop);
  }
  return true;
}
