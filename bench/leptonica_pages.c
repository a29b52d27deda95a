/* Leptonica's answers for the pages bench/skew_accuracy.sh and
 * bench/orientation_accuracy.sh measure, in zem_rot's terms, to set beside
 * zem_rot's own.
 *
 *   leptonica_pages skew PAGE     the angle (degrees, counter-clockwise)
 *                                 that straightens the page, from
 *                                 pixFindSkewSweepAndSearch over +-45
 *                                 degrees; status 1 when it finds none
 *   leptonica_pages orient PAGE   the quarter turn (0, 90, 180, 270,
 *                                 counter-clockwise) that makes the text
 *                                 upright, from pixOrientDetect and
 *                                 makeOrientDecision, or "unsure"
 *
 * Pages are read by Leptonica and thresholded to 1 bit at level 130, as
 * its deskewing does. Built by the script with the system's compiler:
 *   cc -O2 leptonica_pages.c -llept
 */
#include <leptonica/allheaders.h>

#include <stdio.h>
#include <string.h>

static PIX *BilevelOf(const char *path) {
  PIX *pix = pixRead(path);
  if (!pix) return NULL;
  PIX *bilevel = pixGetDepth(pix) == 1 ? pixClone(pix) : pixConvertTo1(pix, 130);
  pixDestroy(&pix);
  return bilevel;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: leptonica_pages skew|orient PAGE\n");
    return 2;
  }
  setMsgSeverity(L_SEVERITY_NONE);
  PIX *page = BilevelOf(argv[2]);
  if (!page) return 1;
  int status = 1;
  if (strcmp(argv[1], "skew") == 0) {
    l_float32 angle = 0, confidence = 0;
    /* Leptonica's angle is the turn, clockwise, that levels the lines. */
    if (pixFindSkewSweepAndSearch(page, &angle, &confidence, 4, 2, 45.0f, 1.0f, 0.01f) == 0 && confidence > 0) {
      printf("%.4f\n", -angle);
      status = 0;
    }
  } else {
    l_float32 up = 0, left = 0;
    l_int32 orient = L_TEXT_ORIENT_UNKNOWN;
    if (pixOrientDetect(page, &up, &left, 0, 0) == 0 && makeOrientDecision(up, left, 0, 0, &orient, 0) == 0) {
      /* Where the text's top points, as the quarter turn that brings it up:
       * text up to the left needs a clockwise quarter turn. */
      const char *turn = orient == L_TEXT_ORIENT_UP      ? "0"
                         : orient == L_TEXT_ORIENT_LEFT  ? "270"
                         : orient == L_TEXT_ORIENT_DOWN  ? "180"
                         : orient == L_TEXT_ORIENT_RIGHT ? "90"
                                                         : "unsure";
      printf("%s\n", turn);
      status = 0;
    }
  }
  pixDestroy(&page);
  return status;
}
