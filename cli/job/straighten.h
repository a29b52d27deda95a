// Finding a page's skew and which way is up, for the program: the engine's
// answers in words.
#ifndef ZEM_CLI_STRAIGHTEN_H
#define ZEM_CLI_STRAIGHTEN_H

#include <FreeImage.h>

#include "zem_rotate.h"

#include <string>

// The engine's finding on `picture`, as shown (widened and oriented
// already): the angle (degrees, counter-clockwise) that straightens its
// lines, how sure it is, and the quarter turn that then makes its text
// upright. False, with `reason` set, when the page is blank, shows no
// lines (a photo), or cannot be read or measured.
bool ReadPageOf(FIBITMAP* picture, ZEM_PageFinding& finding, std::string& reason);

// The angle as --find-skew prints it: four decimals, never "-0.0000".
std::string SkewText(double angle);

// How sure it is, as --find-skew --verbose prints it after the angle: one
// decimal.
std::string ConfidenceText(double confidence);

// The quarter turn as --find-orientation prints it: 0, 90, 180, 270 or
// "unsure".
std::string UprightText(int quarterTurn);

#endif
