/*
 * Puts the engine's page findings into words: a failed status becomes a reason for the user, and
 * angles, confidence and quarter turns become text to print.
 */
#include "job/straighten.h"

#include <cmath>
#include <cstdio>

bool ReadPageOf(FIBITMAP* picture, ZEM_PageFinding& finding, std::string& reason) {
  switch (ZEM_FindSkewAndOrientation(picture, &finding)) {
    case ZEM_SKEW_FOUND: return true;
    case ZEM_SKEW_NO_INK: reason = "no skew found: the page is blank"; break;
    case ZEM_SKEW_NO_LINES: reason = "no skew found: no lines of text or edges stand out (a photo?)"; break;
    case ZEM_SKEW_NO_IMAGE: reason = "no skew found: the picture's type cannot be read as brightness"; break;
    case ZEM_SKEW_NO_MEMORY: reason = "there is not enough memory to find the skew; try a smaller picture"; break;
  }
  return false;
}

std::string SkewText(double angle) {
  char text[32];
  // Rounding comes before the test for zero: -0.00003 rounds to -0.0, which equals 0 and is
  // replaced by a plain 0.0, where printing it directly would give "-0.0000".
  const double shown = std::round(angle * 10000.0) / 10000.0;
  std::snprintf(text, sizeof text, "%.4f", shown == 0 ? 0.0 : shown);
  return text;
}

std::string ConfidenceText(double confidence) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", confidence);
  return text;
}

std::string UprightText(int quarterTurn) {
  return quarterTurn == ZEM_ORIENTATION_UNSURE ? "unsure" : std::to_string(quarterTurn);
}
