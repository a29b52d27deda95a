// Exact moves: quarter and half turns, mirrored or not. Pixels are moved,
// never changed.
#ifndef ZEM_ROTATE_EXACT_TURNS_H
#define ZEM_ROTATE_EXACT_TURNS_H

#include <FreeImage.h>

#include "turn_map.h"

namespace zem {

// `source` moved as `map` says (its width and height being the source's):
// a new image of the source's depth and image type, a palette as the
// library gives a new image, and zero row padding; nullptr when the
// allocation fails. The source's capability is at least kQuarterTurns.
FIBITMAP* MoveExactly(FIBITMAP* source, const TurnMap& map);

// Stored rows first .. first + H - 1 of MoveExactly(source, map)'s result,
// H being `into`'s height, into `into`, an image of the result's width,
// depth and type: every byte of those rows as the whole move makes them.
// A move of nothing (no turn, no mirror) gives the source's rows as
// stored, row padding too, as the library's copy of the source has them.
void MoveRowsExactly(FIBITMAP* source, const TurnMap& map, long long first, FIBITMAP* into);

// `source` turned by `turns` quarter turns clockwise (1 to 3).
FIBITMAP* TurnExactly(FIBITMAP* source, int turns);

}  // namespace zem

#endif
