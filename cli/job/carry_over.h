// What a picture made from another keeps of it.
#ifndef ZEM_CLI_CARRY_OVER_H
#define ZEM_CLI_CARRY_OVER_H

#include <FreeImage.h>

// Gives `to`, made by the program from `from` (widened, given an alpha
// channel or flattened), what describes the picture: the colour profile,
// unless `to` has one already; every metadata model; and the resolution.
// The pixels and the palette are the maker's business.
void CarryDescription(FIBITMAP* from, FIBITMAP* to);

// Gives `to`, which the engine made from `from` (turned or oriented), every
// metadata model of `from`, and nothing else: the engine gave it its
// profile, palette and resolution already (exchanged for a picture put on
// its side), which are kept.
void CarryMetadata(FIBITMAP* from, FIBITMAP* to);

#endif
