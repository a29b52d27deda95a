// The public calls of the rotation: the path Decide picks and the rotation
// itself.
#include "zem_rotate.h"

#include "carry_over.h"
#include "decide.h"
#include "exact_turns.h"
#include "filter_table.h"
#include "filtered_shears.h"
#include "rotate_shears.h"

// Both path queries and the rotation itself ask Decide, so they agree when given the same
// background and filter; the queries leave the filter at its default. ZEM_RotateClassic and
// ZEM_RotateOnBackground only forward, and ZEM_RotateWith does the dispatch.
extern "C" ZEM_RotationPath ZEM_RotationPathFor(FIBITMAP* image, double angle) {
  return zem::Decide(image, angle).path;
}

extern "C" ZEM_RotationPath ZEM_RotationPathOnBackground(FIBITMAP* image, double angle, const ZEM_Colour* background) {
  return zem::Decide(image, angle, background).path;
}

extern "C" FIBITMAP* ZEM_RotateClassic(FIBITMAP* image, double angle) {
  return ZEM_RotateOnBackground(image, angle, nullptr);
}

extern "C" FIBITMAP* ZEM_RotateOnBackground(FIBITMAP* image, double angle, const ZEM_Colour* background) {
  // The empty braces zero every option that is not set below.
  ZEM_RotateOptions options{};
  options.background = background;
  return ZEM_RotateWith(image, angle, &options);
}

extern "C" FIBITMAP* ZEM_RotateWith(FIBITMAP* image, double angle, const ZEM_RotateOptions* options) {
  using namespace zem;
  const Choices choices = ChoicesOf(options);
  const Decision decision = Decide(image, angle, choices.background, choices.filter);
  FIBITMAP* result = nullptr;
  switch (decision.path) {
    // The clone already carries palette and metadata, so it skips CarryAttributes.
    case ZEM_ROTATE_COPY: return FreeImage_Clone(image);
    case ZEM_ROTATE_EXACT: result = TurnExactly(image, decision.turns); break;
    case ZEM_ROTATE_SHEARS:
      // Either call gets both parts of the angle: turns 1 with residual 10 makes 100 degrees
      // clockwise.
      result = decision.kernel
                   ? RotateFiltered(image, decision.residual, decision.turns, *FilterRowOf(choices.filter),
                                    choices.background, choices.threads)
                   : RotateByShears(image, decision.residual, decision.turns, choices.background, choices.threads);
      break;
    default: return nullptr;
  }
  if (!result) return nullptr;
  // RotateByShears sets no palette, transparency or resolution, so a result returned before this
  // step would lack them.
  CarryAttributes(image, result, SidesExchange(decision));
  return result;
}
