// What a result of the engine keeps of its source.
#ifndef ZEM_ROTATE_CARRY_OVER_H
#define ZEM_ROTATE_CARRY_OVER_H

#include <FreeImage.h>

namespace zem {

// Copies onto `result` the source's palette (the entries its depth uses),
// transparency table, ICC colour profile and resolution (horizontal to
// horizontal, or to vertical when `sidesExchange`: the result is the
// source on its side). Nothing else: no metadata. Every image the public
// calls return gets its attributes here, and only here.
void CarryAttributes(FIBITMAP* source, FIBITMAP* result, bool sidesExchange);

}  // namespace zem

#endif
