/* zem_rotate.h - turn a FreeImage bitmap by any angle, or put it the way
 * its EXIF orientation says it is seen.
 *
 * Overview
 *   ZEM_RotateClassic / ZEM_RotateOnBackground   turn by any angle
 *   ZEM_RotateWith                               the same with options:
 *                                                background, threads, filter
 *   ZEM_RotationPathFor / ZEM_RotationPathOnBackground
 *                                                what a turn would do
 *   ZEM_RotationBytes / ZEM_RotationBytesWith    the memory a turn needs
 *   ZEM_PlanTurn                                 all a turn would do, in one
 *                                                answer: quarter turns, size,
 *                                                memory, or why it would fail
 *   ZEM_RotateWindowStatus / ZEM_OrientStatus / ZEM_StartRowsStatus
 *                                                the calls below that say why
 *                                                they gave no image
 *   ZEM_Orient                                   apply an EXIF orientation
 *   ZEM_FindSkew                                 the slant of a page's text
 *   ZEM_FindSkewAndOrientation                   the slant, how sure, which way is up
 *   ZEM_CropWindowFor / ZEM_CropWindowWith       the window of a crop
 *   ZEM_RotateWindow                             a turn cut to a window
 *   ZEM_StartRows / ZEM_MakeRows ...             a turn made a run of rows at a time
 *
 * Angles are in degrees; a positive angle turns the picture counter-
 * clockwise as displayed (the top row moves to the left), a negative angle
 * clockwise. Whole quarter turns are exact (pixels moved, never changed);
 * any other angle is brought to within 45 degrees of a quarter turn, that
 * quarter turn is made exactly, and the rest by three shears (Paeth) that
 * blend neighbouring pixels in 256ths. The canvas grows to hold the whole
 * turned picture; its corners are background.
 *
 * Common to every call:
 *   - `image` is only read, never changed or released; NULL is refused.
 *   - A returned image is new, of the source's type and depth; the caller
 *     releases it with FreeImage_Unload. Nothing is left allocated when no
 *     image (NULL) is returned.
 *   - Same input, same bytes, on any machine: shifts follow one fixed order
 *     of double operations, blending is exact integer arithmetic or IEEE
 *     arithmetic in the sample's precision, without contraction.
 *   - Each call runs on the caller's thread (ZEM_RotateWith also on the
 *     threads it is asked for), prints nothing, throws nothing, and keeps
 *     no state between calls; calls on different images may run at once.
 *   - Calls are never changed to take more arguments: later choices come
 *     as new fields at the end of ZEM_RotateOptions (zero staying the
 *     default) or as new calls beside these, which keep their promises.
 *
 * Types and depths (FreeImage_GetImageType, FreeImage_GetBPP):
 *   - 1 bit: blended as grey levels and thresholded back to 1 bit; the result
 *     keeps the source's black/white order, or its two palette colours.
 *   - 8 bits: the result gets the source's palette. Greyscale palettes are
 *     blended; a colour palette, or a transparency table with any entry
 *     below 255, is moved by whole pixels only, so that no colour or
 *     opacity that occurs nowhere in the picture is ever made up.
 *   - 24 bits, and 32 bits whose alpha is 255 everywhere or 0 everywhere
 *     (an unused fourth byte): every byte is blended on its own.
 *   - 32 bits with transparency (some alpha below 255 and some above 0):
 *     blended alpha-weighted. Colours are premultiplied, c * a / 255
 *     rounded, before the shears and divided back after them,
 *     min(255, round(c * 255 / a)), on a transparent background, so a
 *     half-transparent edge keeps its colour and fades out; a pixel of
 *     alpha 0 comes out as transparent white. Opaque pixels are blended
 *     exactly as in a picture without transparency.
 *   - FIT_UINT16, FIT_INT16, FIT_UINT32, FIT_INT32, FIT_FLOAT, FIT_DOUBLE,
 *     FIT_RGB16, FIT_RGBF: every sample is blended on its own; values never
 *     leave the type's range. Infinities and NaN in floating-point samples
 *     spread to their neighbours as the arithmetic gives.
 *   - FIT_RGBA16 and FIT_RGBAF: as RGB16 and RGBF when alpha is opaque
 *     everywhere or 0 everywhere; with transparency, alpha-weighted as 32
 *     bits are: (c x a + 32767) div 65535 and back as min(65535, (c x 65535
 *     + a div 2) div a) for 16 bits, c x a and back as c / a for floats;
 *     alpha 0 (for floats, 0 or below) comes out as transparent white.
 *   - FIT_COMPLEX: exact quarter and half turns only.
 *   - Anything else (4 and 16-bit bitmaps among them): refused, except an
 *     unchanged copy for an angle of zero or NaN.
 */
#ifndef ZEM_ROTATE_H
#define ZEM_ROTATE_H

#include <FreeImage.h>

#if defined(ZEM_ROTATE_BUILDING) && defined(__GNUC__)
#define ZEM_ROTATE_API __attribute__((visibility("default")))
#else
#define ZEM_ROTATE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The ways a turn can go. New values may be added at the end. */
typedef enum ZEM_RotationPath {
  ZEM_ROTATE_COPY = 0,          /* an unchanged copy: zero, NaN or whole turns */
  ZEM_ROTATE_EXACT = 1,         /* quarter or half turns: pixels moved, never changed */
  ZEM_ROTATE_SHEARS = 2,        /* an exact quarter turn if any, then three shears */
  ZEM_REFUSE_NO_IMAGE = 3,      /* image is NULL */
  ZEM_REFUSE_TYPE = 4,          /* a type or depth the engine does not turn */
  ZEM_REFUSE_NEEDS_SHEARS = 5,  /* the type is only turned by quarter turns */
  ZEM_REFUSE_INFINITE = 6,      /* the angle is infinite */
  ZEM_REFUSE_TOO_LARGE = 7,     /* the turned canvas would be too large */
  ZEM_REFUSE_NO_CLEAR_ENTRY = 8 /* a transparent background for a palette with no transparent entry */
} ZEM_RotationPath;

/* A background colour: 0 to 255 each; alpha 0 is transparent, 255 opaque. */
typedef struct ZEM_Colour {
  unsigned char red, green, blue, alpha;
} ZEM_Colour;

/* Turns `image` by `angle` degrees (positive counter-clockwise as
 * displayed), on the picture's own background.
 *
 * Sense: angle = 90 turns counter-clockwise, 270 (or -90) clockwise:
 *
 *     A B        90:  B D      180:  D C      270 (or -90):  C A
 *     C D             A C            B A                     D B
 *
 * Size: a quarter turn swaps width and height; for other angles the
 * canvas holds the whole turned picture: round(|sin a| H + W cos a) + 1
 * wide and round(cos a H + W |sin a|) + 1 high, W x H being the picture
 * after the nearest quarter turn and a the angle left after it. An angle of zero (either sign) or NaN gives an
 * unchanged copy (FreeImage_Clone), for any type and depth; whole turns
 * likewise.
 *
 * Background (the corners that no source pixel reaches):
 *   - 24 and 32 bits: 255 in every byte (white, and opaque alpha); for a
 *     32-bit picture with transparency, transparent white (255, 255, 255, 0);
 *   - other sample types: the type's largest value in every sample (65535,
 *     32767, 4294967295, 2147483647), 1.0 for floating point; for RGBA16
 *     and RGBAF pictures with transparency, transparent white;
 *   - 8 bits: the lowest palette index that the transparency table makes
 *     fully transparent, or else the index whose colour is nearest to white;
 *   - 1 bit: the bit of the lighter of the picture's two colours (for a
 *     colour palette, the entry with the larger red + green + blue; entry 1
 *     when they are equal), or the entry that the transparency table makes
 *     fully transparent when it makes exactly one so.
 * The picture's outermost pixels are blended with the background as if it
 * went on outside the picture, like any two neighbours inside it, so no row
 * or column of the picture is lost and a picture one pixel wide keeps its
 * ink; at an angle a hair from a quarter turn the picture comes through
 * whole, with one extra column and row of background.
 *
 * Carried over: resolution (horizontal to horizontal, vertical to
 * vertical, exchanged when the sides exchange: after an odd number of
 * quarter turns, so that a quarter turn of a 300 x 150 dpi scan is
 * 150 x 300 dpi), the ICC colour profile, and for 1 and 8 bits the palette
 * and transparency table. No metadata (a copy carries what FreeImage_Clone
 * does).
 *
 * Memory: besides the source, about one image of the turned picture's
 * size; ZEM_RotationBytes says exactly how much.
 *
 * Failure: NULL when ZEM_RotationPathFor names a refusal (ZEM_REFUSE_...),
 * or when memory runs out; ZEM_RotateWindowStatus says which. */
ZEM_ROTATE_API FIBITMAP *ZEM_RotateClassic(FIBITMAP *image, double angle);

/* ZEM_RotateClassic with the corners of the colour `background` instead of
 * the picture's own; NULL is the picture's own, so ZEM_RotateClassic(image,
 * angle) is ZEM_RotateOnBackground(image, angle, NULL). What each picture
 * takes of the colour:
 *   - 24 bits: its red, green and blue (a 24-bit picture holds no alpha).
 *   - 32 bits, RGBA16, RGBAF: its colour and alpha. With an alpha below 255
 *     the picture is blended alpha-weighted, as a picture with transparency
 *     is, on the colour premultiplied by its alpha; a picture whose alpha
 *     is 0 everywhere keeps it as an unused byte and is not.
 *   - RGB16, RGBF: the colour scaled to the range (x 257, / 255).
 *   - One-channel types (16 and 32-bit integers, float, double): the mean
 *     of red, green and blue, scaled to the type's largest value or 1.0.
 *   - 8 bits: the palette entry nearest to the colour (the least squared
 *     distance in red, green and blue, the lowest index on a tie); for
 *     alpha 0, the lowest entry that the transparency table makes fully
 *     transparent.
 *   - 1 bit: the nearer of its two colours, in the same sense; for alpha 0,
 *     its fully transparent entry.
 * Quarter and half turns and copies have no corners and are the same
 * whatever the background. `background` is only read, during the call.
 *
 * Failure: as ZEM_RotateClassic; also NULL for a transparent background
 * that the shears need on a palette picture with no fully transparent
 * entry (ZEM_REFUSE_NO_CLEAR_ENTRY). */
ZEM_ROTATE_API FIBITMAP *ZEM_RotateOnBackground(FIBITMAP *image, double angle, const ZEM_Colour *background);

/* What ZEM_RotateClassic (or ZEM_RotateOnBackground with `background`)
 * does with `image` and `angle`, without doing it: the path it takes, or
 * why it gives no image. Looks only at the picture's type, depth, size and
 * palette, never at its pixels, and costs next to nothing. A path that
 * makes an image can still end in no image when memory runs out. */
ZEM_ROTATE_API ZEM_RotationPath ZEM_RotationPathFor(FIBITMAP *image, double angle);
ZEM_ROTATE_API ZEM_RotationPath ZEM_RotationPathOnBackground(FIBITMAP *image, double angle,
                                                             const ZEM_Colour *background);

/* How the shears move rows and columns by fractions of a pixel. */
typedef enum ZEM_Filter {
  ZEM_FILTER_CLASSIC = 0,  /* two neighbours blended in 256ths, integer arithmetic */
  ZEM_FILTER_CUBIC = 1,    /* Keys' cubic convolution, a = -0.5: 4 taps */
  ZEM_FILTER_LANCZOS3 = 2, /* sinc(x) sinc(x/3): 6 taps */
  ZEM_FILTER_BEST = 3,     /* sinc(x) sinc(x/8), 16 taps */
  ZEM_FILTER_SINC = 4      /* the sharpest: each line shifted through its Fourier transform */
} ZEM_Filter;

/* The filters by name, for a program that lets its user choose one. The
 * filters are the values 0 to ZEM_FilterCount() - 1, in the order of the
 * enum above; a program that lists them from these calls lists every
 * filter this engine has. */
ZEM_ROTATE_API int ZEM_FilterCount(void);

/* The name of `filter`, as a user would type it: a short string of
 * lower-case letters and digits, the same from call to call, valid as long
 * as the engine is loaded and never to be freed. NULL for a value that is
 * no filter. */
ZEM_ROTATE_API const char *ZEM_FilterName(ZEM_Filter filter);

/* Sets *filter to the filter named `name` (as ZEM_FilterName spells it:
 * exactly, case and all) and returns 1; returns 0, leaving *filter alone,
 * for any other name and for a NULL name or filter. */
ZEM_ROTATE_API int ZEM_FilterFromName(const char *name, ZEM_Filter *filter);

/* Choices for ZEM_RotateWith; zero-initialised is every default. New
 * fields may be added at the end; zero stays the default for each, so a
 * zero-initialised struct keeps its meaning. */
typedef struct ZEM_RotateOptions {
  const ZEM_Colour *background; /* the corners' colour; NULL for the picture's own */
  int threads;                  /* threads to use, the caller's included; 0 or 1: the caller's alone */
  ZEM_Filter filter;            /* the shears' kernel; ZEM_FILTER_CLASSIC by default */
} ZEM_RotateOptions;

/* ZEM_RotateOnBackground with the choices in `options` (NULL, or a
 * zero-initialised struct, for every default; only read, during the call):
 *   - background: as ZEM_RotateOnBackground's; NULL for the picture's own.
 *   - threads: how many threads the shears may use, the caller's own
 *     included; 0 or 1 runs everything on the caller's thread, as every
 *     other call does. The column shear hands out bands of columns and the
 *     last row shear runs of 64 rows; each is independent of the others, so
 *     the bytes are the same for every count. Threads that cannot be
 *     started leave their share to the others. Quarter and half turns and
 *     copies use the caller's thread alone. Beyond the memory of
 *     ZEM_RotateClassic, each thread holds its own band's working state
 *     and one row.
 *   - filter: the kernel the shears move rows and columns with, for
 *     pictures of continuous tones (grey, colour and every deeper sample
 *     type); 1-bit pictures and 8-bit pictures moved by whole pixels keep
 *     the classic shears, whatever the filter. ZEM_FILTER_CLASSIC is the
 *     blending described above, bytes for bytes the other calls' results.
 *     CUBIC, LANCZOS3 and BEST sample their kernel at the fractional shift
 *     of each row or column (the weights normalised to add up to 1, so
 *     flat areas stay flat); SINC shifts each row and column through its
 *     Fourier transform, exactly for what lies below 0.44 cycles a pixel
 *     along the line, falling to nothing at 0.5 as a raised cosine (so
 *     that the picture's edges, where it meets the background, ring into
 *     it less than 2 parts in 10^4 of the step 36 pixels in, and far less
 *     beyond). Every filter turns about the exact centres of the source and
 *     of the canvas, so that a turn and its inverse give the picture back
 *     in place. The two intermediate images keep the sums unrounded (8-bit
 *     samples in 64ths, 16-bit and float samples as float, 32-bit integers
 *     and doubles as double); the last pass rounds to the sample type and
 *     clamps integer samples to its range (no ringing past 0 or the
 *     largest value); floating-point samples are not clamped. Pictures
 *     with transparency are blended alpha-weighted as above. The canvas is
 *     the classic one, a pixel wider or higher where it would grow by an
 *     odd number of pixels (so that the centres fall on the pixel grid and
 *     a turn and its inverse leave the picture on whole pixels, at the
 *     centre). Cost per pixel and pass: 4, 6 and 16 multiply-adds per
 *     sample for CUBIC, LANCZOS3 and BEST, two transforms per line and
 *     channel for SINC; memory: both intermediate images (twice the
 *     picture's bytes a pixel for 8 and 16-bit samples) and the result,
 *     and for a turn past 45 degrees the quarter-turned source too.
 *
 * Failure: as ZEM_RotateOnBackground. */
ZEM_ROTATE_API FIBITMAP *ZEM_RotateWith(FIBITMAP *image, double angle, const ZEM_RotateOptions *options);

/* The most bytes ZEM_RotateOnBackground(image, angle, background) holds at
 * once besides the source: the pixel blocks and palettes of the images it
 * makes (the result among them), its shifts and working buffers, and what
 * the result carries over; the library's own bookkeeping (a few hundred
 * bytes an image) aside. For a turn by the shears that is:
 *   - the second shear's image, of the result's size (of bytes, one per
 *     pixel, for a 1-bit picture);
 *   - when the first shear is wider than the result (a picture wider than
 *     high, turned near 45 degrees), a strip of its columns past the
 *     result's width: up to about 40% of the result for a very wide
 *     picture, a few MB for a photo;
 *   - for a 1-bit picture, the 1-bit result beside that image;
 *   - one shift per row and per column (8 bytes each) and under half a
 *     megabyte for the band of columns at hand.
 * Looks at the same as ZEM_RotationPathFor, never at the pixels. 0 when
 * that path is a refusal. ZEM_PlanTurn gives the same with the rest of
 * what the turn does. */
ZEM_ROTATE_API unsigned long long ZEM_RotationBytes(FIBITMAP *image, double angle, const ZEM_Colour *background);

/* ZEM_RotationBytes for ZEM_RotateWith(image, angle, options): also each
 * thread's band state and rows, and for a filter its images (the
 * quarter-turned source, both intermediates, the result) and a bound for
 * each thread's line buffers. */
ZEM_ROTATE_API unsigned long long ZEM_RotationBytesWith(FIBITMAP *image, double angle,
                                                        const ZEM_RotateOptions *options);

/* `image` put the way EXIF orientation `orientation` (1 to 8, the TIFF and
 * EXIF Orientation tag) says it is seen, by exact moves only: pixels moved,
 * never changed.
 *   1: as stored (an unchanged copy, FreeImage_Clone)
 *   2: mirrored left to right           3: turned by 180 degrees
 *   4: mirrored top to bottom           5: mirrored along the main diagonal
 *   6: turned 90 degrees clockwise      7: mirrored along the other diagonal
 *   8: turned 90 degrees counter-clockwise
 * (for 5 to 8 width and height swap). Every type and depth that
 * ZEM_RotateClassic turns by quarter turns: 1, 8, 24 and 32-bit bitmaps,
 * every sample type above, FIT_COMPLEX. Carried over as by
 * ZEM_RotateClassic: resolution (horizontal and vertical exchanged for 5
 * to 8), colour profile, palette and transparency table; no metadata, so
 * the caller sets the result's orientation.
 *
 * Memory: the result alone, of the picture's size; never two copies.
 *
 * Failure: NULL for a NULL image, an orientation outside 1 to 8, a type or
 * depth refused, or when memory runs out. */
ZEM_ROTATE_API FIBITMAP *ZEM_Orient(FIBITMAP *image, int orientation);

/* Why a call gave no image (or would give none). New values may be added
 * at the end. */
typedef enum ZEM_Status {
  ZEM_STATUS_OK = 0,              /* the image was made (or would be) */
  ZEM_STATUS_NO_MEMORY = 1,       /* memory for the result or the work could not be had */
  ZEM_STATUS_BAD_ARGUMENT = 2,    /* a NULL image or result pointer, an orientation outside 1 to 8,
                                     a window less than a pixel wide or high, an unknown crop kind */
  ZEM_STATUS_TYPE = 3,            /* a type or depth the engine does not turn (ZEM_REFUSE_TYPE) */
  ZEM_STATUS_NEEDS_SHEARS = 4,    /* the type is only turned by quarter turns (ZEM_REFUSE_NEEDS_SHEARS) */
  ZEM_STATUS_INFINITE = 5,        /* the angle is infinite (ZEM_REFUSE_INFINITE) */
  ZEM_STATUS_TOO_LARGE = 6,       /* the turned canvas would be too large (ZEM_REFUSE_TOO_LARGE) */
  ZEM_STATUS_NO_CLEAR_ENTRY = 7,  /* a transparent background for a palette with no transparent
                                     entry (ZEM_REFUSE_NO_CLEAR_ENTRY) */
  ZEM_STATUS_NO_CLEAR_WINDOW = 8, /* ZEM_CROP_LARGEST: no pixel of the turn is clear of the background */
  ZEM_STATUS_NOT_BY_ROWS = 9      /* ZEM_StartRowsStatus: the turn is made by a filter with a kernel */
} ZEM_Status;

/* ZEM_Orient, saying why it gave no image: sets *result to ZEM_Orient(image,
 * orientation) and returns ZEM_STATUS_OK, or leaves *result NULL and
 * returns ZEM_STATUS_BAD_ARGUMENT (a NULL image, an orientation outside 1
 * to 8; also for a NULL result, which is then left alone),
 * ZEM_STATUS_TYPE or ZEM_STATUS_NO_MEMORY. */
ZEM_ROTATE_API ZEM_Status ZEM_OrientStatus(FIBITMAP *image, int orientation, FIBITMAP **result);

/* The ways ZEM_FindSkew can end. */
typedef enum ZEM_SkewResult {
  ZEM_SKEW_FOUND = 0,
  ZEM_SKEW_NO_INK = 1,
  ZEM_SKEW_NO_LINES = 2,
  ZEM_SKEW_NO_IMAGE = 3,
  ZEM_SKEW_NO_MEMORY = 4
} ZEM_SkewResult;

/* Finds how far the lines of text (or of a table, or the edges of blocks)
 * on the page in `image` lie askew, and sets *angle to the angle in degrees
 * that straightens them: ZEM_RotateClassic(image, *angle) makes them
 * level. A positive angle turns counter-clockwise as displayed, as for
 * ZEM_RotateClassic; it lies in [-45, 45]. Lines are found at any angle,
 * but a page's lines and its columns are both straight: a page turned by
 * more than 45 degrees is taken for one turned by the angle less a quarter
 * turn, continuously (turned by 45.1 degrees it answers 44.9, by 50 it
 * answers 40, by 89.5 it answers -0.5), and the answer then leaves its
 * text running up or down the page.
 *
 * Every type and depth is read: a 1-bit picture's ink is its darker
 * colour; any other is read as brightness (palette entries by their
 * colour, other sample types converted to 8-bit grey), split into paper
 * and ink at the level that best separates the two (Otsu's), and a pixel
 * counts as ink in proportion to how dark it is between the two, so that
 * the grey edges of letters keep their place to a fraction of a pixel.
 * The two need not lie far apart: grey text on grey paper (180 on 200) is
 * read, stretched to the same weights, as long as they lie more than four
 * times the spread of each apart, which the grain of plain paper does not.
 * Photos (areas of two by two blocks, each a fortieth of the page's longer
 * side, in which ink covers more than half the paper, grown through the
 * blocks beside them in which it covers more than 30%) are left out, the
 * ink within a block of them fading in, so that a few lines of text
 * beside a large photo give the angle; so are other large areas of solid
 * ink, such as a scanner's dark border, whose edges count like any other
 * line. Ink that runs into the picture's edge counts less and less over
 * the picture's outer 4%, so that the edge itself is not taken for a
 * line.
 *
 * How: the ink is counted in a reduced grid (a cell about 1/1200 of the
 * longer side, never less than a pixel); the grid's projection profiles
 * along candidate directions are scored; a sweep over every direction of
 * a half turn in whole degrees on a coarse grid (a cell about 1/220 of the
 * longer side, never more than 16 pixels, so that lines a few dozen
 * pixels apart are found on a page of any size) finds the peak (scored
 * by the sum of the squared differences of adjacent bins), which finer
 * grids and
 * least-squares parabolas through the scores near it narrow to about a
 * thousandth of a degree (scored by the sum of the squared bins, which
 * still changes when lines spread by less than a cell). Columns of text
 * side by side, found from the gutters between them, are scored each on
 * its own, so that their lines need not lie at the same heights.
 *
 * Accuracy, on three sets of 60 pages of prose, tables, photos, two
 * columns, sparse and landscape pages at 200 to 300 dpi, turned by up to
 * 44 degrees, as G4 TIFF, grey PNG and colour JPEG (bench/make_pages.py):
 * a median error of 0.001 degrees, 95% of pages within 0.011, none beyond
 * 0.045, no page without an answer; ruled lines 60 pixels apart on pages
 * 2000 to 9000 pixels wide, a page-filling photo with three lines of text,
 * grey 180 text on grey 200 paper and pages turned by 45.1 to 89.5
 * degrees, all within 0.007. Pages much smaller than a few hundred pixels
 * do less well.
 *
 * Memory: four bytes per cell of the reduced grids, and 13 bytes per
 * inked cell (a few MB for a page at 300 dpi), plus, for types other than
 * 1, 8, 24 and 32-bit bitmaps, an 8-bit grey copy of the picture.
 *
 * The same picture always gives the same angle. `image` is only read.
 *
 * Returns ZEM_SKEW_FOUND with *angle set, or, leaving *angle alone:
 *   ZEM_SKEW_NO_INK    nothing stands out of the paper (a blank page);
 *   ZEM_SKEW_NO_LINES  no direction stands out (a photo, a few scattered
 *                      marks): all the ink lies in photos, or the best
 *                      direction's score is less than 10 times the
 *                      median score of the sweep (pages of text score 15
 *                      and more, photos 2 to 8);
 *   ZEM_SKEW_NO_IMAGE  image or angle is NULL, or a picture without pixels
 *                      or of a type that cannot be read as brightness;
 *   ZEM_SKEW_NO_MEMORY its working memory could not be had. */
ZEM_ROTATE_API ZEM_SkewResult ZEM_FindSkew(FIBITMAP *image, double *angle);

/* What ZEM_FindSkewAndOrientation finds on a page. */
#define ZEM_ORIENTATION_UNSURE (-1)
typedef struct ZEM_PageFinding {
  double angle;      /* the angle ZEM_FindSkew sets, the same bits */
  double confidence; /* how sure the angle is: the score of the lines'
                        direction over the median direction's in the
                        sweep; never below 10 (below, no angle is
                        given); pages of text score 15 and more */
  int quarter_turn;  /* 0, 90, 180 or 270: the turn, counter-clockwise,
                        that after the turn by `angle` makes the text
                        upright (turning by angle + quarter_turn does
                        both); ZEM_ORIENTATION_UNSURE when the page does
                        not tell */
} ZEM_PageFinding;

/* ZEM_FindSkew's angle, how sure it is, and which way is up: sets
 * *finding and returns ZEM_SKEW_FOUND, or returns what ZEM_FindSkew would
 * (leaving *finding alone; ZEM_SKEW_NO_IMAGE also when finding is NULL).
 *
 * Which way is up is read from Latin text (and text like it): its lines
 * carry more ink above their middle band (ascenders, capitals, digits)
 * than below it (descenders). The text runs along the lines the skew was
 * found from or across them, whichever falls more sharply into bands
 * (their projection's sum of squares over that of the same ink spread
 * evenly: at least 1.15 times the other's), each column of text on its
 * own. In that projection, lines lie in runs over a tenth of its busiest
 * level (90th percentile); a line's middle band is the bins about the
 * run's highest at half its level or more, and lesser lines of the same
 * run (0.3 of its highest or more) are found the same way on either side.
 * The projection is read along the sharpest direction within 0.2 degrees
 * of the lines' (steps of 0.05 degrees: the one that falls most sharply
 * into bands), each column split along it. A line reaches beyond its band
 * with 1% of the band's ink on one side at least, and leans to the side
 * with 1.3 times the ink of the other or more. The page leans to the side
 * where the ink beyond the bands of the lines that reach (3 at least),
 * summed, is 1.3 times that on the other or more. The same is read again
 * with runs over a twenty-fifth of the busiest level (faint ascenders of
 * small type), where close lines share runs: there the page leans to the
 * side at least 5 lines lean to, three in four of those that lean at all.
 * The two readings must not disagree. Short of any of these the page is
 * unsure (a page of a few words, of numbers alone, of scripts without
 * ascenders, a drawing): never a guess.
 *
 * Accuracy, on seven sets of 30 pages of prose, two columns and tables
 * turned by up to 5 degrees and then by each quarter turn, as G4 TIFF,
 * grey PNG and colour JPEG (2520 pages, three sets not tuned on): all
 * right, none wrong. The same picture always gives the same finding. `image` is only
 * read; the memory is ZEM_FindSkew's. */
ZEM_ROTATE_API ZEM_SkewResult ZEM_FindSkewAndOrientation(FIBITMAP *image, ZEM_PageFinding *finding);

/* Cropping a turn. A window is a rectangle of `width` x `height` pixels of
 * the turned canvas (the whole turned picture that ZEM_RotateWith makes),
 * centred on it and then moved `right` and `down` pixels as displayed;
 * centred means (canvas width - width) / 2 pixels from the left and
 * (canvas height - height) / 2 from the top, rounded down. Parts of the
 * window outside the canvas are background, as the canvas's corners are. */
typedef enum ZEM_CropKind {
  ZEM_CROP_NONE = 0, /* the whole canvas (ZEM_PlanTurn; the window calls take no such kind) */
  ZEM_CROP_LARGEST = 1,
  ZEM_CROP_SAME = 2
} ZEM_CropKind;

typedef struct ZEM_Window {
  int width, height; /* pixels */
  int right, down;   /* from the centred place, as displayed */
} ZEM_Window;

/* Sets *window to the window of `kind` for `image` turned by `angle`
 * degrees (as ZEM_RotateWith(image, angle, options) turns it; NULL options
 * for every default) and returns 1:
 *   ZEM_CROP_LARGEST: the largest axis-aligned rectangle of the turn that
 *     holds no background at the picture's precision, so that it is the
 *     same whatever the background's colour. Its size is that of the
 *     closed form of the largest rectangle inscribed in the turned picture
 *     (for a W x H picture turned by a, with sine s and cosine c of a, both
 *     taken positive: when the shorter side S is at most 2 s c times the
 *     longer side, S / (2 s) along the longer side and S / (2 c) along the
 *     shorter; otherwise (W c - H s) / (c^2 - s^2) by (H c - W s) / (c^2 -
 *     s^2)), rounded down, and then made exact for the turn: the largest
 *     size at or below that one (fewest pixels short on the side short the
 *     most, then the largest area) of which a window lies, centred or up
 *     to 4 pixels from the centred place each way (the nearest such place),
 *     on pixels that are the picture's alone. Which pixels those are
 *     follows from the shifts and weights of the shears' rows and columns
 *     themselves:
 *       - the classic shears blend a pixel from two neighbours in each pass
 *         (one, for pictures moved by whole pixels), each of which must be
 *         the picture's alone too: no part of the background at all;
 *       - a filter's kernel gives every pixel near the picture's edges some
 *         of the background, through weights that fade with the distance.
 *         The part of the background in each such pixel (the weights that
 *         reach it, through all three passes, summed) is found exactly, and
 *         a pixel is the picture's alone when that part, times the sample
 *         type's whole range, is under half a step of the type, less a
 *         sixteenth of a step for the rounding of the intermediate sums:
 *         for 8 bits a sample, 0.4375 of a level, whatever the background's
 *         and the picture's colours. Such a window's pixels on two
 *         backgrounds (black and white, say) differ by one level at most,
 *         where that part tips their rounding, and a picture of one colour
 *         stays that colour. 16 and 32-bit integer samples have their own
 *         steps; floating-point samples (which have no step) and pictures
 *         with an alpha channel (whose colours a turn may divide by their
 *         alpha) take no part of the background at all: every tap of the
 *         kernel falls on the picture. SINC, whose shifts take whole lines,
 *         keeps its 64 samples nearest on the picture (the background
 *         farther off rings in by under 2 parts in 10^4 of its difference
 *         from the picture).
 *     The classic shears' window comes within 2 pixels of the closed form
 *     each way (over pictures of 7 to 3000 pixels a side at angles all
 *     round: most often the closed form itself; pictures moved by whole
 *     pixels within 1). A kernel reaches further: over pictures of 64 to
 *     2000 pixels a side turned by 0.2 to 45 degrees (8 or 24 bits), the
 *     window's larger shortfall below the closed form is a median of 4
 *     pixels for CUBIC (95th percentile 5), 6 for LANCZOS3 (8), 16 for BEST
 *     (19), about 120 for SINC; more for floating-point samples and alpha;
 *     a picture a few dozen pixels across may have none. Quarter turns and
 *     copies keep the whole picture (its size swapped for a quarter turn).
 *   ZEM_CROP_SAME: the picture's own W x H, centred, as turning in a frame
 *     of the picture's size gives it.
 * Looks at the picture's type, depth, size and palette, never its pixels.
 * Cost for ZEM_CROP_LARGEST: passes over the shears' shift tables, under a
 * millisecond for the classic shears of a picture of 8000 x 6000 pixels,
 * some tens of milliseconds with a filter (which weighs the pixels near the
 * picture's edges and tries more sizes); memory: a few dozen bytes per row
 * and column of the canvas, a few hundred with a filter.
 *
 * Failure: 0, leaving *window alone, for a NULL image or window, an empty
 * picture, an infinite or NaN angle or a kind other than LARGEST and
 * SAME (ZEM_CROP_NONE among them); and for ZEM_CROP_LARGEST, a turn that ZEM_RotateWith refuses (see
 * ZEM_RotationPathOnBackground), a turn of which no pixel is clear of the
 * background (a picture only a few pixels across, or a few dozen with a
 * filter), or no memory. */
ZEM_ROTATE_API int ZEM_CropWindowWith(FIBITMAP *image, double angle, const ZEM_RotateOptions *options,
                                      ZEM_CropKind kind, ZEM_Window *window);

/* ZEM_CropWindowWith(image, angle, NULL, kind, window): the window of the
 * classic shears on the picture's own background. */
ZEM_ROTATE_API int ZEM_CropWindowFor(FIBITMAP *image, double angle, ZEM_CropKind kind, ZEM_Window *window);

/* ZEM_RotateWith cut to `window` (NULL: the whole canvas): the same pixels
 * where the window lies on the canvas, and the same type, depth, palette,
 * transparency table, profile and resolution. `options` and `window` are
 * only read, during the call.
 *
 * What is made: a turn by the classic shears makes only the canvas rows
 * the window covers, and of the column shear only the columns those rows'
 * window pixels are blended from (the last row shear runs across the
 * canvas's width); its memory is those rows of the canvas, the window and
 * the working state of ZEM_MakeRows, never the whole turn. Any other turn
 * (a filter with a kernel, a quarter turn, a copy) is made whole first, so
 * it needs the memory of both. The threads of `options` are used as
 * ZEM_RotateWith uses them.
 *
 * Failure: NULL when ZEM_RotateWith gives none, for a window less than a
 * pixel wide or high, or when memory runs out. */
ZEM_ROTATE_API FIBITMAP *ZEM_RotateWindow(FIBITMAP *image, double angle, const ZEM_RotateOptions *options,
                                          const ZEM_Window *window);

/* ZEM_RotateWindow (and so, for a NULL window, ZEM_RotateWith), saying why
 * it gave no image: sets *result to ZEM_RotateWindow(image, angle, options,
 * window) and returns ZEM_STATUS_OK, or leaves *result NULL and returns
 *   ZEM_STATUS_BAD_ARGUMENT   a NULL image, a window less than a pixel wide
 *                             or high (and a NULL result, left alone);
 *   ZEM_STATUS_TYPE .. ZEM_STATUS_NO_CLEAR_ENTRY
 *                             the refusal ZEM_RotationPathOnBackground names;
 *   ZEM_STATUS_NO_MEMORY      memory ran out.
 * Costs what ZEM_RotateWindow does, and next to nothing more. */
ZEM_ROTATE_API ZEM_Status ZEM_RotateWindowStatus(FIBITMAP *image, double angle, const ZEM_RotateOptions *options,
                                                 const ZEM_Window *window, FIBITMAP **result);

/* What ZEM_RotateWith(image, angle, options) would make, cut to the
 * window of `crop` (ZEM_CROP_NONE for the whole canvas), without making
 * it. */
typedef struct ZEM_TurnPlan {
  ZEM_RotationPath path;    /* as ZEM_RotationPathOnBackground with the options' background */
  int quarterTurns;         /* exact quarter turns counter-clockwise, 0 to 3, made before any shears */
  int sidesExchange;        /* 1 when quarterTurns is odd: width and height, and the horizontal and
                               vertical resolution, trade places; else 0 */
  int width, height;        /* the result's size in pixels: the canvas, or the crop's window */
  ZEM_Window window;        /* the crop's window, as ZEM_CropWindowWith sets it (for ZEM_CROP_NONE:
                               the whole canvas, right and down 0) */
  unsigned long long bytes; /* the memory the turn holds at once besides the source: that of
                               ZEM_RotationBytesWith, and for a crop the window's image too (an
                               upper bound: a classic turn cut to a window makes only its rows) */
} ZEM_TurnPlan;

/* The one answer to what a turn of `image` by `angle` with `options`
 * (NULL for every default; only read) cut to `crop` would do. Sets *plan
 * and returns ZEM_STATUS_OK when the turn would make an image; otherwise
 * returns why not, with *plan's path set (its other fields 0):
 *   ZEM_STATUS_BAD_ARGUMENT   a NULL image, an unknown crop kind (and a NULL
 *                             plan, which is left alone);
 *   ZEM_STATUS_TYPE .. ZEM_STATUS_NO_CLEAR_ENTRY
 *                             the refusal the path names;
 *   ZEM_STATUS_NO_CLEAR_WINDOW for ZEM_CROP_LARGEST, no window is clear of
 *                             the background (or ZEM_CropWindowWith's memory
 *                             could not be had).
 * A turn planned can still give no image when memory runs out. Looks at
 * the picture's type, depth, size and palette, never its pixels; costs
 * next to nothing, except ZEM_CROP_LARGEST, which costs what
 * ZEM_CropWindowWith does. */
ZEM_ROTATE_API ZEM_Status ZEM_PlanTurn(FIBITMAP *image, double angle, const ZEM_RotateOptions *options,
                                       ZEM_CropKind crop, ZEM_TurnPlan *plan);

/* A turn made a run of rows at a time, for a caller that writes the result
 * as it is made (a TIFF strip by strip) and so never holds it whole:
 *   ZEM_StartRows    plans the turn
 *   ZEM_RowsSize     the result's size
 *   ZEM_RowsPicture  an image of the result's kind, some rows high
 *   ZEM_MakeRows     rows of the result into such an image
 *   ZEM_EndRows      releases the plan
 * Turns by the classic shears, exact quarter and half turns and the copy
 * of angle 0 are planned so; a turn by a filter with a kernel is made
 * whole by ZEM_RotateWith. */
typedef struct ZEM_Rows ZEM_Rows;

/* Plans ZEM_RotateWith(image, angle, options) to be made a run of rows at
 * a time and returns the plan, or NULL for a refusal, a turn by a filter
 * with a kernel, or when memory runs out (ZEM_StartRowsStatus says which).
 *   1. The plan reads `image` whenever rows are made: the caller keeps it,
 *      unchanged, until ZEM_EndRows. `options` is read during the call
 *      only; its thread count is not used (see ZEM_MakeRows).
 *   2. Memory: the shears' three shift tables, 8 bytes for each row and
 *      column of the source and of the result; for an exact turn or a
 *      copy, next to nothing. */
ZEM_ROTATE_API ZEM_Rows *ZEM_StartRows(FIBITMAP *image, double angle, const ZEM_RotateOptions *options);

/* ZEM_StartRows, saying why it gave no plan: sets *rows to ZEM_StartRows(
 * image, angle, options) and returns ZEM_STATUS_OK, or leaves *rows NULL
 * and returns ZEM_STATUS_BAD_ARGUMENT (a NULL image; a NULL rows is left
 * alone), the refusal the turn's path names, ZEM_STATUS_NOT_BY_ROWS for a
 * turn by a filter with a kernel (which ZEM_RotateWith makes whole), or
 * ZEM_STATUS_NO_MEMORY. */
ZEM_ROTATE_API ZEM_Status ZEM_StartRowsStatus(FIBITMAP *image, double angle, const ZEM_RotateOptions *options,
                                              ZEM_Rows **rows);

/* Sets *width and *height to the result's size in pixels and returns 1;
 * 0 for a NULL argument. */
ZEM_ROTATE_API int ZEM_RowsSize(const ZEM_Rows *rows, int *width, int *height);

/* A new image `height` rows high (1 to the result's height) of the
 * result's width, type and depth, with the palette, transparency table,
 * profile and resolution ZEM_RotateWith's result gets; its pixels are
 * undefined until ZEM_MakeRows fills them. NULL for a NULL plan, a height
 * outside 1 .. the result's, or no memory. The caller releases it with
 * FreeImage_Unload. */
ZEM_ROTATE_API FIBITMAP *ZEM_RowsPicture(const ZEM_Rows *rows, int height);

/* Makes rows top .. top + H - 1 of the result, counted from the top as
 * displayed and H being `into`'s height, into `into`, an image from
 * ZEM_RowsPicture with pixels: every byte of those rows, the same as the
 * same rows of ZEM_RotateWith's result, whatever runs they are made in.
 *   1. Runs on the calling thread alone. The plan is only read: several
 *      threads may make runs of one plan at once, each into an image of
 *      its own.
 *   2. A run reads the source rows its rows come from, and the column
 *      shear's bands each make the rows they need of the first shear: a
 *      run of H rows costs the first shear about H plus the band's spread
 *      (128 columns x the sine, at most 91 rows) rows. An exact turn's
 *      run of H rows reads H columns (a quarter turn, 64 x 64 pixels at a
 *      time) or H rows of the source, and allocates nothing.
 *   3. Memory beyond `into`: one band's working state (a few dozen KB), a
 *      row of scratch, and for a 1-bit picture H rows of grey levels, for
 *      a wide picture near 45 degrees H rows of the first shear's columns
 *      past the result's width.
 * Returns 1, or 0 (the rows undefined) for a NULL plan or image, rows
 * outside the result, an image not of the result's width and depth, or no
 * memory. */
ZEM_ROTATE_API int ZEM_MakeRows(const ZEM_Rows *rows, int top, FIBITMAP *into);

/* Releases a plan; NULL is ignored. The images it made stay the caller's. */
ZEM_ROTATE_API void ZEM_EndRows(ZEM_Rows *rows);

#ifdef __cplusplus
}
#endif

#endif
