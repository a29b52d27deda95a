// Finding a page's skew for the program: the engine's answer in words.
#ifndef ZEM_CLI_STRAIGHTEN_H
#define ZEM_CLI_STRAIGHTEN_H

#include <FreeImage.h>

#include <string>

// The angle (degrees, counter-clockwise) that straightens the lines on
// `picture`, as shown (widened and oriented already). False, with `reason`
// set, when the page is blank, shows no lines (a photo), or cannot be
// read or measured.
bool FindSkewOf(FIBITMAP* picture, double& angle, std::string& reason);

// The angle as --find-skew prints it: four decimals, never "-0.0000".
std::string SkewText(double angle);

#endif
