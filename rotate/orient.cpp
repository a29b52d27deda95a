// The public call that puts a picture the way its EXIF orientation says it
// is seen.
#include "zem_rotate.h"

#include "carry_over.h"
#include "exact_turns.h"
#include "samples.h"
#include "turn_map.h"

namespace {

// What each orientation asks for to show the picture as seen: a mirror
// left to right first, then quarter turns clockwise.
struct Upright {
  bool mirrored;
  int turns;
};

const Upright kUpright[9] = {
    {false, 0},  // (not an orientation)
    {false, 0},  // 1: as stored
    {true, 0},   // 2: mirrored left to right
    {false, 2},  // 3: upside down
    {true, 2},   // 4: mirrored top to bottom
    {true, 3},   // 5: mirrored along the main diagonal
    {false, 1},  // 6: needs a quarter turn clockwise
    {true, 1},   // 7: mirrored along the other diagonal
    {false, 3},  // 8: needs a quarter turn counter-clockwise
};

}  // namespace

extern "C" FIBITMAP* ZEM_Orient(FIBITMAP* image, int orientation) {
  FIBITMAP* seen = nullptr;
  ZEM_OrientStatus(image, orientation, &seen);
  return seen;
}

extern "C" ZEM_Status ZEM_OrientStatus(FIBITMAP* image, int orientation, FIBITMAP** result) {
  if (!result) return ZEM_STATUS_BAD_ARGUMENT;
  *result = nullptr;
  if (!image || orientation < 1 || orientation > 8) return ZEM_STATUS_BAD_ARGUMENT;
  if (zem::CapabilityOf(image) == zem::Capability::kNone) return ZEM_STATUS_TYPE;
  if (orientation == 1) {
    *result = FreeImage_Clone(image);
  } else {
    const Upright upright = kUpright[orientation];
    const zem::TurnMap map{FreeImage_GetWidth(image), FreeImage_GetHeight(image), upright.turns, upright.mirrored};
    *result = zem::MoveExactly(image, map);
    if (*result) zem::CarryAttributes(image, *result, upright.turns % 2 == 1);
  }
  return *result ? ZEM_STATUS_OK : ZEM_STATUS_NO_MEMORY;
}
