#include "skew_ink.h"

#include "image_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>

namespace zem {
namespace {

int BrightnessOf(const RGBQUAD& entry) { return (entry.rgbRed * 77 + entry.rgbGreen * 151 + entry.rgbBlue * 28) >> 8; }

// An 8-bit grey picture of a floating-point colour one (RGBF, RGBAF): each
// pixel's brightness, red, green and blue weighted as BrightnessOf weighs
// them, stretched so that the darkest finite brightness is 0 and the
// lightest 255 (non-finite samples count as the darkest). Null when memory
// runs out.
OwnedImage GreyOfFloatColour(FIBITMAP* image) {
  const unsigned width = FreeImage_GetWidth(image), height = FreeImage_GetHeight(image);
  const unsigned channels = FreeImage_GetImageType(image) == FIT_RGBAF ? 4 : 3;
  OwnedImage grey(FreeImage_Allocate(int(width), int(height), 8));
  if (!grey) return nullptr;
  RGBQUAD* palette = FreeImage_GetPalette(grey.get());
  for (unsigned i = 0; i < 256; ++i) palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(i);
  // Brightness of pixel x of a row of the picture.
  auto brightness = [channels](const float* row, unsigned x) {
    const float* pixel = row + std::size_t(x) * channels;
    return (double(pixel[0]) * 77 + double(pixel[1]) * 151 + double(pixel[2]) * 28) / 256;
  };
  auto rowOf = [image](unsigned y) { return reinterpret_cast<const float*>(FreeImage_GetScanLine(image, int(y))); };
  double darkest = HUGE_VAL, lightest = -HUGE_VAL;
  for (unsigned y = 0; y < height; ++y) {
    const float* row = rowOf(y);
    for (unsigned x = 0; x < width; ++x) {
      const double level = brightness(row, x);
      if (!std::isfinite(level)) continue;
      darkest = std::min(darkest, level);
      lightest = std::max(lightest, level);
    }
  }
  const double scale = lightest > darkest ? 255 / (lightest - darkest) : 0;
  for (unsigned y = 0; y < height; ++y) {
    const float* row = rowOf(y);
    BYTE* out = FreeImage_GetScanLine(grey.get(), int(y));
    for (unsigned x = 0; x < width; ++x) {
      const double level = brightness(row, x);
      out[x] = std::isfinite(level) ? BYTE(std::lround((level - darkest) * scale)) : 0;
    }
  }
  return grey;
}

// Whether pictures of `type` have a brightness to read: every type but
// complex numbers.
bool HasBrightness(FREE_IMAGE_TYPE type) {
  switch (type) {
    case FIT_BITMAP:
    case FIT_UINT16:
    case FIT_INT16:
    case FIT_UINT32:
    case FIT_INT32:
    case FIT_FLOAT:
    case FIT_DOUBLE:
    case FIT_RGB16:
    case FIT_RGBA16:
    case FIT_RGBF:
    case FIT_RGBAF: return true;
    default: return false;
  }
}

// Brightness (0 dark to 255 light) of each pixel of a stored row, for
// bitmaps of 1, 8, 24 and 32 bits; deeper or odd pictures are converted to
// 8-bit grey first (floating-point colour by GreyOfFloatColour, the others
// by the library's depth conversions).
class BrightnessReader {
 public:
  // False when the picture cannot be read as brightness.
  bool Open(FIBITMAP* image, bool& noMemory) {
    noMemory = false;
    image_ = image;
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(image);
    unsigned bpp = FreeImage_GetBPP(image);
    const bool direct = type == FIT_BITMAP && (bpp == 1 || bpp == 8 || bpp == 24 || bpp == 32);
    if (!direct) {
      if (!FreeImage_HasPixels(image) || !HasBrightness(type)) return false;
      if (type == FIT_BITMAP) converted_.reset(FreeImage_ConvertToGreyscale(image));
      else if (type == FIT_RGBF || type == FIT_RGBAF) converted_ = GreyOfFloatColour(image);
      else converted_.reset(FreeImage_ConvertToType(image, FIT_BITMAP, TRUE));
      if (!converted_) {
        noMemory = true;
        return false;
      }
      image_ = converted_.get();
      bpp = FreeImage_GetBPP(image_);
      if (FreeImage_GetImageType(image_) != FIT_BITMAP || (bpp != 8 && bpp != 24 && bpp != 32)) return false;
    }
    bpp_ = bpp;
    if (bpp_ <= 8) {
      const RGBQUAD* palette = FreeImage_GetPalette(image_);
      if (bpp_ == 8) {
        for (unsigned i = 0; i < 256; ++i) levels_[i] = palette ? BYTE(BrightnessOf(palette[i])) : BYTE(i);
      } else {
        levels_[0] = palette ? BYTE(BrightnessOf(palette[0])) : 0;
        levels_[1] = palette ? BYTE(BrightnessOf(palette[1])) : 255;
        // Two colours: ink is the darker, whatever its brightness.
        const bool oneIsInk = levels_[1] < levels_[0];
        levels_[0] = oneIsInk ? 255 : 0;
        levels_[1] = oneIsInk ? 0 : 255;
        for (unsigned byte = 0; byte < 256; ++byte) {
          for (unsigned k = 0; k < 8; ++k) eights_[byte][k] = levels_[(byte >> (7 - k)) & 1];
        }
      }
    }
    return true;
  }
  int Width() const { return int(FreeImage_GetWidth(image_)); }
  int Height() const { return int(FreeImage_GetHeight(image_)); }
  bool IsBilevel() const { return bpp_ == 1; }

  // From now on, Read gives each pixel's brightness b through `map`, as
  // map[b]: one pass over a row instead of two.
  void ReadThrough(const std::array<BYTE, 256>& map) {
    for (BYTE& level : levels_) level = map[level];
    for (auto& eight : eights_) {
      for (BYTE& level : eight) level = map[level];
    }
    through_ = map;
  }

  void Read(int y, BYTE* out) const {
    const BYTE* row = FreeImage_GetScanLine(image_, y);
    const int width = Width();
    switch (bpp_) {
      case 1: {
        // Eight pixels a byte, the leftmost in the top bit.
        const int whole = width / 8;
        for (int i = 0; i < whole; ++i) std::memcpy(out + 8 * i, eights_[row[i]].data(), 8);
        for (int x = 8 * whole; x < width; ++x) out[x] = levels_[(row[x >> 3] >> (7 - (x & 7))) & 1];
        break;
      }
      case 8:
        for (int x = 0; x < width; ++x) out[x] = levels_[row[x]];
        break;
      default: {
        const int step = int(bpp_ / 8);
        for (int x = 0; x < width; ++x, row += step) {
          out[x] = through_[(row[FI_RGBA_RED] * 77 + row[FI_RGBA_GREEN] * 151 + row[FI_RGBA_BLUE] * 28) >> 8];
        }
      }
    }
  }

 private:
  FIBITMAP* image_ = nullptr;
  OwnedImage converted_;
  unsigned bpp_ = 0;
  std::array<BYTE, 256> levels_{};
  std::array<std::array<BYTE, 8>, 256> eights_{};  // a 1-bit byte's eight levels
  std::array<BYTE, 256> through_ = Identity();     // what a colour pixel's brightness reads as

  static std::array<BYTE, 256> Identity() {
    std::array<BYTE, 256> identity{};
    for (int i = 0; i < 256; ++i) identity[std::size_t(i)] = BYTE(i);
    return identity;
  }
};

// Otsu's threshold: the level t that best separates the pixels at or below
// it from those above, and the two classes' means.
int OtsuLevel(const std::array<double, 256>& histogram, double& dark, double& light) {
  double total = 0, sum = 0;
  for (int i = 0; i < 256; ++i) {
    total += histogram[i];
    sum += i * histogram[i];
  }
  double below = 0, belowSum = 0, best = -1;
  int level = 127;
  dark = 0;
  light = 0;
  for (int t = 0; t < 255; ++t) {
    below += histogram[t];
    belowSum += t * histogram[t];
    const double above = total - below;
    if (below <= 0 || above <= 0) continue;
    const double darkMean = belowSum / below, lightMean = (sum - belowSum) / above;
    const double between = below * above * (lightMean - darkMean) * (lightMean - darkMean);
    if (between > best) {
      best = between;
      level = t;
      dark = darkMean;
      light = lightMean;
    }
  }
  return level;
}

// Whether the two classes Otsu's threshold `level` splits the levels into
// (means `dark` and `light`) are ink and paper, not two halves of one
// paper's grain: 40 levels apart, or, on a page of low contrast, apart by
// more than four times the spread of the levels within each class.
bool InkStandsOut(const std::array<double, 256>& histogram, int level, double dark, double light) {
  if (light - dark >= 40) return true;
  if (light - dark < 8) return false;
  double spread = 0, total = 0;
  for (int i = 0; i < 256; ++i) {
    const double mean = i <= level ? dark : light;
    spread += histogram[std::size_t(i)] * (i - mean) * (i - mean);
    total += histogram[std::size_t(i)];
  }
  return total > 0 && light - dark > 4 * std::sqrt(spread / total);
}

// Brightness levels of every fourth pixel of every fourth row: enough to
// place the threshold.
std::array<double, 256> SampledHistogram(const BrightnessReader& reader, std::vector<BYTE>& row) {
  std::array<std::uint32_t, 256> counts{};
  const int width = reader.Width(), height = reader.Height();
  for (int y = 0; y < height; y += 4) {
    reader.Read(y, row.data());
    for (int x = 0; x < width; x += 4) ++counts[row[std::size_t(x)]];
  }
  std::array<double, 256> histogram{};
  for (int i = 0; i < 256; ++i) histogram[std::size_t(i)] = counts[std::size_t(i)];
  return histogram;
}

// Clears the cells of blocks that are almost all ink. A block is about 16
// pixels of the picture across.
void ClearSolidBlocks(InkMap& map) {
  const int side = std::max(2, 16 / map.factor);
  const long long pixelsPerCell = (long long)map.factor * map.factor * kFullInk;
  for (int top = 0; top < map.height; top += side) {
    for (int left = 0; left < map.width; left += side) {
      const int right = std::min(map.width, left + side), bottom = std::min(map.height, top + side);
      long long ink = 0;
      for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) ink += map.At(x, y);
      }
      const long long cells = (long long)(right - left) * (bottom - top);
      if (ink * 100 < 85 * cells * pixelsPerCell) continue;
      for (int y = top; y < bottom; ++y) {
        std::fill_n(map.counts.begin() + std::ptrdiff_t(y) * map.width + left, right - left, std::uint32_t(0));
      }
    }
  }
}

// Clears the photos: squares of 2 x 2 blocks, each about a fortieth of
// the page's longer side across, whose ink covers more than kPhotoCover of
// each block (text, even bold, covers under a third: its lines have paper
// between them), grown through the blocks beside them whose ink covers
// more than kPhotoGrows, and every block beside those, so that what is
// cleared ends on the paper around a photo; the ink a block further fades
// in. Returns the ink cleared.
const double kPhotoCover = 0.5, kPhotoGrows = 0.3;
long long ClearPhotos(InkMap& map) {
  const int side = std::max(2, int(std::lround(std::max(map.width, map.height) / 40.0)));
  const int across = (map.width + side - 1) / side, down = (map.height + side - 1) / side;
  const double full = double(map.factor) * map.factor * kFullInk;
  auto blockInk = [&](int bx, int by, bool clear) {
    long long ink = 0;
    const int right = std::min(map.width, (bx + 1) * side), bottom = std::min(map.height, (by + 1) * side);
    for (int y = by * side; y < bottom; ++y) {
      std::uint32_t* row = map.counts.data() + std::size_t(y) * std::size_t(map.width);
      for (int x = bx * side; x < right; ++x) {
        ink += row[x];
        if (clear) row[x] = 0;
      }
    }
    return ink;
  };
  auto at = [across](int bx, int by) { return std::size_t(by) * std::size_t(across) + std::size_t(bx); };
  std::vector<double> cover(std::size_t(across) * std::size_t(down), 0.0);
  for (int by = 0; by < down; ++by) {
    for (int bx = 0; bx < across; ++bx) {
      const double cells = double(std::min(map.width, (bx + 1) * side) - bx * side) *
                           double(std::min(map.height, (by + 1) * side) - by * side);
      cover[at(bx, by)] = double(blockInk(bx, by, false)) / (full * cells);
    }
  }
  // The photos: every block of a square of 2 x 2 over kPhotoCover, grown
  // through the blocks beside over kPhotoGrows (a photo's middle tones),
  // and then the blocks beside those.
  std::vector<std::uint8_t> inPhoto(cover.size(), 0);
  std::vector<std::pair<int, int>> grow;
  for (int by = 0; by + 1 < down; ++by) {
    for (int bx = 0; bx + 1 < across; ++bx) {
      if (!(cover[at(bx, by)] > kPhotoCover && cover[at(bx + 1, by)] > kPhotoCover &&
            cover[at(bx, by + 1)] > kPhotoCover && cover[at(bx + 1, by + 1)] > kPhotoCover)) {
        continue;
      }
      for (int y = by; y <= by + 1; ++y) {
        for (int x = bx; x <= bx + 1; ++x) {
          if (!inPhoto[at(x, y)]) grow.push_back({x, y});
          inPhoto[at(x, y)] = 1;
        }
      }
    }
  }
  const bool any = !grow.empty();
  while (!grow.empty()) {
    const auto [bx, by] = grow.back();
    grow.pop_back();
    const int next[4][2] = {{bx - 1, by}, {bx + 1, by}, {bx, by - 1}, {bx, by + 1}};
    for (const auto& n : next) {
      if (n[0] < 0 || n[1] < 0 || n[0] >= across || n[1] >= down || inPhoto[at(n[0], n[1])]) continue;
      if (!(cover[at(n[0], n[1])] > kPhotoGrows)) continue;
      inPhoto[at(n[0], n[1])] = 1;
      grow.push_back({n[0], n[1]});
    }
  }
  const std::vector<std::uint8_t>& photo = inPhoto;
  if (!any) return 0;
  long long cleared = 0;
  for (int by = 0; by < down; ++by) {
    for (int bx = 0; bx < across; ++bx) {
      if (photo[at(bx, by)]) cleared += blockInk(bx, by, true);
    }
  }
  // Around what is cleared, the ink fades in over a block: the cleared
  // blocks' edges run along the rows and columns, and must not stand out
  // as lines where they cut through the light parts of a photo.
  const double reach = side;
  for (int by = 0; by < down; ++by) {
    for (int bx = 0; bx < across; ++bx) {
      if (photo[at(bx, by)]) continue;
      const int right = std::min(map.width, (bx + 1) * side), bottom = std::min(map.height, (by + 1) * side);
      for (int y = by * side; y < bottom; ++y) {
        std::uint32_t* row = map.counts.data() + std::size_t(y) * std::size_t(map.width);
        for (int x = bx * side; x < right; ++x) {
          if (row[x] == 0) continue;
          // The distance, in cells, to the nearest cleared block beside.
          double nearest = reach;
          for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
              const int nx = bx + dx, ny = by + dy;
              if (nx < 0 || ny < 0 || nx >= across || ny >= down || !photo[at(nx, ny)]) continue;
              const double gapX = dx < 0 ? x - nx * side - side + 1 : dx > 0 ? nx * side - x : 0;
              const double gapY = dy < 0 ? y - ny * side - side + 1 : dy > 0 ? ny * side - y : 0;
              nearest = std::min(nearest, std::hypot(gapX, gapY));
            }
          }
          if (nearest >= reach) continue;
          const auto kept = std::uint32_t(std::lround(row[x] * (nearest / reach)));
          cleared += row[x] - kept;
          row[x] = kept;
        }
      }
    }
  }
  return cleared;
}

template <int kFactor>
long long AddRowBy(const BYTE* ink, int width, std::uint32_t* cells) {
  long long total = 0;
  const int whole = width / kFactor;
  for (int c = 0; c < whole; ++c) {
    int count = 0;
    for (int k = 0; k < kFactor; ++k) count += ink[kFactor * c + k];
    cells[c] += std::uint32_t(count);
    total += count;
  }
  for (int x = whole * kFactor; x < width; ++x) {
    cells[whole] += ink[x];
    total += ink[x];
  }
  return total;
}

// Adds a row of ink (0 to kFullInk a pixel) to its cells, `factor` pixels a cell;
// returns the ink it held.
long long AddRow(const BYTE* ink, int width, int factor, std::uint32_t* cells) {
  long long total = 0;
  if (factor == 1) {
    for (int x = 0; x < width; ++x) {
      cells[x] = std::uint32_t(cells[x] + ink[x]);
      total += ink[x];
    }
    return total;
  }
  if (factor == 2) {
    const int pairs = width / 2;
    for (int c = 0; c < pairs; ++c) {
      const int count = ink[2 * c] + ink[2 * c + 1];
      cells[c] = std::uint32_t(cells[c] + count);
      total += count;
    }
    if (width % 2) {
      cells[pairs] = std::uint32_t(cells[pairs] + ink[width - 1]);
      total += ink[width - 1];
    }
    return total;
  }
  if (factor == 3) return AddRowBy<3>(ink, width, cells);
  if (factor == 4) return AddRowBy<4>(ink, width, cells);
  for (int cell = 0, x = 0; x < width; ++cell) {
    const int end = std::min(width, x + factor);
    int count = 0;
    for (; x < end; ++x) count += ink[x];
    cells[cell] = std::uint32_t(cells[cell] + count);
    total += count;
  }
  return total;
}

}  // namespace

InkResult InkOf(FIBITMAP* image, int factor, InkMap& map) {
  try {
    if (!image || !FreeImage_HasPixels(image) || factor < 1) return InkResult::kType;
    BrightnessReader reader;
    bool noMemory = false;
    if (!reader.Open(image, noMemory)) return noMemory ? InkResult::kNoMemory : InkResult::kType;
    const int width = reader.Width(), height = reader.Height();
    std::vector<BYTE> row(std::size_t(width) + 8);

    // How much ink each brightness stands for, in 16ths of a pixel: a
    // pixel part-covered by ink (at a letter's edge) counts in part, so
    // that edges keep their place to a fraction of a pixel. Levels within
    // the lightest quarter between ink and paper are paper (its grain).
    std::array<BYTE, 256> weights{};
    if (reader.IsBilevel()) {
      weights[0] = kFullInk;
    } else {
      double dark = 0, light = 0;
      const std::array<double, 256> histogram = SampledHistogram(reader, row);
      const int level = OtsuLevel(histogram, dark, light);
      if (!InkStandsOut(histogram, level, dark, light)) return InkResult::kNoInk;
      for (int b = 0; b < 256; ++b) {
        if (b >= light - 0.25 * (light - dark)) continue;
        weights[std::size_t(b)] =
            BYTE(std::clamp(int(std::lround(kFullInk * (light - b) / (light - dark))), 1, kFullInk));
      }
    }

    map.factor = factor;
    map.width = (width + factor - 1) / factor;
    map.height = (height + factor - 1) / factor;
    map.counts.assign(std::size_t(map.width) * std::size_t(map.height), 0);
    long long inked = 0;
    std::vector<BYTE>& ink = row;
    reader.ReadThrough(weights);
    for (int y = 0; y < height; ++y) {
      reader.Read(y, ink.data());
      inked += AddRow(ink.data(), width, factor, map.counts.data() + std::size_t(y / factor) * std::size_t(map.width));
    }
    if (inked < 16 * kFullInk) return InkResult::kNoInk;
    const long long photos = ClearPhotos(map);
    ClearSolidBlocks(map);
    if (photos > 0 && std::accumulate(map.counts.begin(), map.counts.end(), 0LL) < 16LL * kFullInk * factor * factor) {
      return InkResult::kOnlyPhotos;
    }
    return InkResult::kInk;
  } catch (const std::bad_alloc&) { return InkResult::kNoMemory; }
}

InkMap Reduced(const InkMap& map, int factor) {
  InkMap reduced;
  reduced.factor = map.factor * factor;
  reduced.width = (map.width + factor - 1) / factor;
  reduced.height = (map.height + factor - 1) / factor;
  reduced.counts.assign(std::size_t(reduced.width) * std::size_t(reduced.height), 0);
  for (int y = 0; y < map.height; ++y) {
    std::uint32_t* cells = reduced.counts.data() + std::size_t(y / factor) * std::size_t(reduced.width);
    const std::uint32_t* from = map.counts.data() + std::size_t(y) * std::size_t(map.width);
    if (factor == 2) {
      for (int cell = 0; cell < map.width / 2; ++cell)
        cells[cell] = std::uint32_t(cells[cell] + from[2 * cell] + from[2 * cell + 1]);
      if (map.width % 2) cells[map.width / 2] = std::uint32_t(cells[map.width / 2] + from[map.width - 1]);
      continue;
    }
    for (int cell = 0, x = 0; cell < reduced.width; ++cell) {
      const int end = std::min(map.width, x + factor);
      int count = 0;
      for (; x < end; ++x) count += from[x];
      cells[cell] = std::uint32_t(cells[cell] + count);
    }
  }
  return reduced;
}

}  // namespace zem
