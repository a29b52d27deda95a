// Reading the angle argument.
#ifndef ZEM_CLI_ANGLE_H
#define ZEM_CLI_ANGLE_H

// Converts `text` to degrees as atof does in the classic ("C") locale,
// whatever the user's locale: leading blanks skipped, a dot as the decimal
// separator, reading stops at the first character that cannot continue the
// number, and text that does not begin with a number reads as 0.
double ReadAngle(const char* text);

// True for an angle that can be rotated by: not zero of either sign, not
// NaN, not infinite.
bool IsUsableAngle(double angle);

#endif
