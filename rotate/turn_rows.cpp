// A turn made a run of rows at a time: ZEM_StartRows, ZEM_RowsSize,
// ZEM_RowsPicture, ZEM_MakeRows and ZEM_EndRows: over the classic shears'
// plan, or moving the source's pixels for exact quarter turns and copies.
#include "zem_rotate.h"

#include "carry_over.h"
#include "decide.h"
#include "exact_turns.h"
#include "rotate_shears.h"

#include <memory>
#include <new>

// A plan of the shears, or (no plan) an exact move of `source` by `turns`.
struct ZEM_Rows {
  std::unique_ptr<zem::ShearPlan> plan;
  FIBITMAP* source;
  int turns;
  long long width, height;
  bool sidesExchange;
};

namespace {

// An exact move (a copy for no turns) of `image`, read whenever its rows
// are made.
ZEM_Rows* ExactRows(FIBITMAP* image, int turns) {
  ZEM_Rows* rows = new (std::nothrow) ZEM_Rows;
  if (!rows) return nullptr;
  rows->source = image;
  rows->turns = turns;
  rows->sidesExchange = turns % 2 == 1;
  rows->width = rows->sidesExchange ? FreeImage_GetHeight(image) : FreeImage_GetWidth(image);
  rows->height = rows->sidesExchange ? FreeImage_GetWidth(image) : FreeImage_GetHeight(image);
  return rows;
}

// Whether `into` is an image of the result's width, depth and type.
bool OfTheResultsKind(const ZEM_Rows& rows, FIBITMAP* into) {
  return FreeImage_GetWidth(into) == rows.width && FreeImage_GetBPP(into) == FreeImage_GetBPP(rows.source) &&
         FreeImage_GetImageType(into) == FreeImage_GetImageType(rows.source);
}

}  // namespace

extern "C" ZEM_Rows* ZEM_StartRows(FIBITMAP* image, double angle, const ZEM_RotateOptions* options) {
  ZEM_Rows* rows = nullptr;
  ZEM_StartRowsStatus(image, angle, options, &rows);
  return rows;
}

extern "C" ZEM_Status ZEM_StartRowsStatus(FIBITMAP* image, double angle, const ZEM_RotateOptions* options,
                                          ZEM_Rows** made) {
  using namespace zem;
  if (!made) return ZEM_STATUS_BAD_ARGUMENT;
  *made = nullptr;
  const Choices choices = ChoicesOf(options);
  const Decision decision = Decide(image, angle, choices.background, choices.filter);
  if (StatusOf(decision.path) != ZEM_STATUS_OK) return StatusOf(decision.path);
  if (decision.path == ZEM_ROTATE_COPY || decision.path == ZEM_ROTATE_EXACT) {
    *made = ExactRows(image, decision.turns);
    return *made ? ZEM_STATUS_OK : ZEM_STATUS_NO_MEMORY;
  }
  if (!ByClassicShears(decision)) return ZEM_STATUS_NOT_BY_ROWS;
  std::unique_ptr<ZEM_Rows> rows(new (std::nothrow) ZEM_Rows);
  if (!rows) return ZEM_STATUS_NO_MEMORY;
  rows->source = image;
  rows->turns = decision.turns;
  rows->plan = PlanShears(image, decision.residual, decision.turns, choices.background);
  if (!rows->plan) return ZEM_STATUS_NO_MEMORY;
  rows->width = rows->plan->shears.geometry.ResultWidth();
  rows->height = rows->plan->shears.geometry.SecondHeight();
  rows->sidesExchange = SidesExchange(decision);
  *made = rows.release();
  return ZEM_STATUS_OK;
}

extern "C" int ZEM_RowsSize(const ZEM_Rows* rows, int* width, int* height) {
  if (!rows || !width || !height) return 0;
  *width = int(rows->width);
  *height = int(rows->height);
  return 1;
}

extern "C" FIBITMAP* ZEM_RowsPicture(const ZEM_Rows* rows, int height) {
  if (!rows || height < 1 || height > rows->height) return nullptr;
  FIBITMAP* picture = rows->plan ? zem::PlannedCanvas(*rows->plan, height)
                                 : FreeImage_AllocateT(FreeImage_GetImageType(rows->source), unsigned(rows->width),
                                                       unsigned(height), FreeImage_GetBPP(rows->source), 0, 0, 0);
  if (picture) zem::CarryAttributes(rows->source, picture, rows->sidesExchange);
  return picture;
}

extern "C" int ZEM_MakeRows(const ZEM_Rows* rows, int top, FIBITMAP* into) {
  if (!rows || !into || !FreeImage_HasPixels(into) || top < 0) return 0;
  const long long height = FreeImage_GetHeight(into);
  if (top + height > rows->height) return 0;
  if (!rows->plan) {
    if (!OfTheResultsKind(*rows, into)) return 0;
    const zem::TurnMap map{FreeImage_GetWidth(rows->source), FreeImage_GetHeight(rows->source), rows->turns};
    zem::MoveRowsExactly(rows->source, map, rows->height - top - height, into);
    return 1;
  }
  return zem::MakeShearRows(*rows->plan, rows->height - top - height, into, 1) ? 1 : 0;
}

extern "C" void ZEM_EndRows(ZEM_Rows* rows) { delete rows; }
