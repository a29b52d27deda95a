// ZEM_FindSkewAndOrientation: the skew finder's lines, then which way the
// text on them is up.
#include "zem_rotate.h"

#include "skew_lines.h"
#include "text_orientation.h"

#include <new>

// Finds the text lines, then which way is up from the same ink, and fills `finding` only after
// both steps, so every failure leaves it untouched.
extern "C" ZEM_SkewResult ZEM_FindSkewAndOrientation(FIBITMAP* image, ZEM_PageFinding* finding) {
  if (!image || !finding) return ZEM_SKEW_NO_IMAGE;
  try {
    zem::PageLines found;
    const ZEM_SkewResult result = zem::FindLines(image, found);
    if (result != ZEM_SKEW_FOUND) return result;
    const int turn = zem::UprightTurn(found.fineInk, found.lines, found.angle);
    finding->angle = found.angle;
    finding->confidence = found.confidence;
    // An unsure turn is still a success, so callers must test for this value before turning by it.
    finding->quarter_turn = turn == zem::kUnsure ? ZEM_ORIENTATION_UNSURE : turn;
    return ZEM_SKEW_FOUND;
  } catch (const std::bad_alloc&) { return ZEM_SKEW_NO_MEMORY; }
}
