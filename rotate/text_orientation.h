// Which way is up on a page of Latin text: lines of text carry more ink
// above their middle band (ascenders, capitals, digits) than below it
// (descenders).
#ifndef ZEM_ROTATE_TEXT_ORIENTATION_H
#define ZEM_ROTATE_TEXT_ORIENTATION_H

#include "skew_profile.h"

namespace zem {

// The quarter turn (0, 90, 180 or 270 degrees counter-clockwise) that,
// after a turn by `angle`, makes upright the text whose lines or columns
// run at `lines` degrees in `ink` (the finest grid's, as FindLines leaves
// it; its columns are split anew); kUnsure when the page does not say:
// the lines and the columns are too much alike, or too little of the ink
// beyond the lines lies on one side.
const int kUnsure = -1;
int UprightTurn(InkPoints& ink, double lines, double angle);

}  // namespace zem

#endif
