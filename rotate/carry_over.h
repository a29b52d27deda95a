// What a result of the engine keeps of its source.
#ifndef ZEM_ROTATE_CARRY_OVER_H
#define ZEM_ROTATE_CARRY_OVER_H

#include <FreeImage.h>

namespace zem {

// Copies onto `result` the source's palette (the entries its depth uses),
// transparency table, ICC colour profile and resolution (horizontal to
// horizontal). Nothing else: no metadata.
void CarryOver(FIBITMAP* source, FIBITMAP* result);

}  // namespace zem

#endif
