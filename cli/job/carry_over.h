// What a picture made from another keeps of it.
#ifndef ZEM_CLI_CARRY_OVER_H
#define ZEM_CLI_CARRY_OVER_H

#include <FreeImage.h>

// Gives `to`, made from `from` (widened, given an alpha channel, or turned),
// what it must keep of it: the colour profile, unless `to` has one already;
// every metadata model; and the resolution. The pixels and the palette are
// the maker's business.
void CarryOver(FIBITMAP* from, FIBITMAP* to);

#endif
