// Reading the angle argument.
#ifndef ZEM_CLI_ANGLE_H
#define ZEM_CLI_ANGLE_H

// What the angle argument says.
enum class AngleText {
  kNumber,        // a decimal number: `degrees` holds it
  kDecimalComma,  // a number but for a comma where the dot should be
  kNotANumber,    // anything else
};

// Reads the whole of `text` as a decimal number of degrees: blanks around
// it, an optional sign, digits with at most one dot (at least one digit),
// and an optional exponent (e or E, an optional sign, digits). The words
// for infinity and not-a-number, hexadecimal and anything after the number
// are not numbers. The decimal separator is the dot whatever the locale; a
// value too large for a double reads as infinite.
AngleText ParseAngle(const char* text, double& degrees);

// True for an angle that can be rotated by: a finite one. Zero of either
// sign is an angle like any other (the picture comes back unchanged).
bool IsUsableAngle(double angle);

#endif
