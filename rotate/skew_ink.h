// The ink of a page, as the skew finder sees it: which pixels are darker
// than the paper, counted in blocks of a reduced grid.
#ifndef ZEM_ROTATE_SKEW_INK_H
#define ZEM_ROTATE_SKEW_INK_H

#include <FreeImage.h>

#include <cstdint>
#include <vector>

namespace zem {

const int kFullInk = 16;  // a pixel wholly of ink

// A grid of `width` x `height` cells, each the ink in a block of `factor`
// x `factor` pixels of the picture, in 16ths of a pixel (0 to 16 factor^2).
// Row 0 is the bottom row, as the picture is stored.
struct InkMap {
  int width = 0, height = 0, factor = 1;
  std::vector<std::uint32_t> counts;  // row by row
  std::uint32_t At(int x, int y) const { return counts[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

enum class InkResult {
  kInk,         // the map holds the page's ink
  kNoInk,       // nothing stands out of the paper
  kOnlyPhotos,  // all the ink lies in photos
  kType,        // a picture the finder cannot read
  kNoMemory,
};

// The ink of `image` at a reduction of `factor` (1 or more). A 1-bit
// picture's ink is its darker colour; any other picture is read as
// brightness, whose levels are split into paper and ink at the level that
// best separates the two (Otsu's threshold): a pixel then counts as ink in
// proportion to how far it lies from the paper's mean level towards the
// ink's, levels within the lightest quarter counting as none. A page
// whose two levels lie close together beside the spread of each (a blank
// page, a scan of plain paper; not grey text on grey paper) has no ink.
// Blocks that are almost entirely ink (a scanner's dark border, the dark
// parts of a photo) count as none: they carry no lines, only their edges
// do. Photos (regions where ink covers more than half the paper, grown
// through their middle tones) count as none either, and the ink beside
// them fades in.
InkResult InkOf(FIBITMAP* image, int factor, InkMap& map);

// `map` reduced by `factor` more: each cell the sum of its block's counts.
InkMap Reduced(const InkMap& map, int factor);

}  // namespace zem

#endif
