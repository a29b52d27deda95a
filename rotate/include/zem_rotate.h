/* zem_rotate.h - rotate a FreeImage bitmap by any angle.
 *
 *   FIBITMAP *ZEM_RotateClassic(FIBITMAP *image, double angle);
 *
 * Turns `image` by `angle` degrees. A positive angle turns the picture
 * counter-clockwise as displayed (the top row moves to the left), a negative
 * angle clockwise.
 *
 * Whole quarter turns are exact: pixels are moved, never changed. Any other
 * angle is first brought to within 45 degrees of a quarter turn, that quarter
 * turn is made exactly, and the rest is done by three shears (Paeth's
 * three-shear rotation) that blend neighbouring pixels in 256ths: each
 * sample (each channel of a pixel) keeps p - left(p) of itself and takes the
 * left part of its neighbour, where left(p) = floor(p x weight / 256),
 * computed exactly, for integer samples, and p x (weight / 256) in the
 * sample's own precision, without fused multiply-adds, for floating-point
 * samples. The canvas grows to hold the whole turned picture; corners that
 * no source pixel reaches are background:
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
 * Quarter turns, as displayed (angle = 90 turns counter-clockwise):
 *
 *     A B        90:  B D      180:  D C      270 (or -90):  C A
 *     C D             A C            B A                     D B
 *
 * Types and depths handled (FreeImage_GetImageType, FreeImage_GetBPP):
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
 *   - Anything else (4 and 16-bit bitmaps among them): no image, except an
 *     unchanged copy for an angle of zero or NaN.
 * The result has the source's type and depth. Its resolution is the
 * source's, horizontal to horizontal and vertical to vertical; the result
 * gets the source's ICC colour profile, and a 1- or 8-bit result its palette
 * and transparency table. Nothing else is carried over (no metadata).
 *
 * Ownership: `image` is only read, never changed or released. The result is
 * a new image that the caller releases with FreeImage_Unload. Nothing is
 * left allocated when no image is returned.
 *
 * No image (NULL) is returned when ZEM_RotationPathFor names a refusal
 * (ZEM_REFUSE_...), or when an allocation fails. An angle of zero (of
 * either sign) or NaN gives an unchanged copy, for any type and depth.
 *
 * Memory: besides the source, the result is the one image of the turned
 * picture's size that exists: a quarter or half turn makes it directly, and
 * the shears make it in place, the first shear's rows being made a band of
 * columns at a time as the column shear reads them. Beyond the source and
 * the result, while the shears run: one shift per row and per column (8
 * bytes each, under a megabyte for a picture of 50000 x 45000), under half
 * a megabyte of blended rows, source pixels and working state for the band
 * of columns at hand, and one row of pixels; and also
 *   - when the first shear is wider than the result (a picture wider than
 *     high, turned by an angle whose tangent is more than its height over
 *     its width), its columns past the result's width, kept until the last
 *     shear reads them: a strip of up to about 40% of the result for a very
 *     wide picture near 45 degrees, a few MB for a photo;
 *   - for a 1-bit picture, the shears' grey levels: a byte per pixel of the
 *     result's size, beside the 1-bit result.
 *
 * Determinism: the same input and angle always give the same bytes, on any
 * machine: shifts follow one fixed order of double operations and the
 * blending is exact integer arithmetic or IEEE arithmetic in the sample's
 * precision, without contraction.
 *
 * The call prints nothing, throws nothing, keeps no state between calls and
 * starts no thread (ZEM_RotateWith starts those it is asked for).
 *
 *   ZEM_RotationPath ZEM_RotationPathFor(FIBITMAP *image, double angle);
 *
 * What ZEM_RotateClassic does with `image` and `angle`, without doing it:
 * the path it takes, or why it gives no image. It looks only at the
 * picture's type, depth, size and palette, never at its pixels, and costs
 * next to nothing. A path that makes an image can still end in no image
 * when memory runs out.
 *
 *   FIBITMAP *ZEM_RotateOnBackground(FIBITMAP *image, double angle,
 *                                    const ZEM_Colour *background);
 *   ZEM_RotationPath ZEM_RotationPathOnBackground(FIBITMAP *image,
 *       double angle, const ZEM_Colour *background);
 *
 * ZEM_RotateClassic and ZEM_RotationPathFor with the corners and fills of
 * the colour `background` (red, green, blue and alpha, 0 to 255 each; alpha
 * 0 is transparent) instead of the picture's own; NULL is the picture's
 * own, so ZEM_RotateClassic(image, angle) is
 * ZEM_RotateOnBackground(image, angle, NULL). What each picture takes of
 * the colour:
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
 * A palette picture with no fully transparent entry gives no image for a
 * transparent background that the shears need
 * (ZEM_REFUSE_NO_CLEAR_ENTRY). Quarter and half turns and copies have no
 * corners and are the same whatever the background.
 *
 *   FIBITMAP *ZEM_RotateWith(FIBITMAP *image, double angle,
 *                            const ZEM_RotateOptions *options);
 *
 * ZEM_RotateOnBackground with the choices in `options` (NULL, or a
 * zero-initialised struct, for every default):
 *   - background: as ZEM_RotateOnBackground's; NULL for the picture's own.
 *   - threads: how many threads the shears may use, the caller's own
 *     included; 0 or 1 runs everything on the caller's thread, as every
 *     other call does. The column shear hands out bands of columns and the
 *     last row shear runs of 64 rows; each is independent of the others, so
 *     the bytes are the same for every count. Threads that cannot be
 *     started leave their share to the others. Quarter and half turns and
 *     copies use the caller's thread alone. Beyond the memory stated above,
 *     each thread holds its own band's working state and one row.
 *   - filter: the kernel the shears move rows and columns with, for
 *     pictures of continuous tones (grey, colour and every deeper sample
 *     type); 1-bit pictures and 8-bit pictures moved by whole pixels keep
 *     the classic shears, whatever the filter. ZEM_FILTER_CLASSIC is the
 *     blending described above, bytes for bytes the other calls' results.
 *     Every other filter samples its kernel at the fractional shift of each
 *     row or column (the weights normalised to add up to 1, so flat areas
 *     stay flat), about the exact centres of the source and of the canvas,
 *     so that a turn and its inverse give the picture back in place. Each
 *     pass rounds to the sample type and clamps integer samples to its
 *     range (no ringing past 0 or the largest value); floating-point
 *     samples are not clamped. Pictures with transparency are blended
 *     alpha-weighted as above. The canvas is the classic one, a pixel
 *     wider or higher where it would grow by an odd number of pixels (so
 *     that the centres fall on the pixel grid and a turn and its inverse
 *     leave the picture on whole pixels, at the centre). Cost per
 *     pixel and pass: 4, 6 and 16 multiply-adds per sample for CUBIC,
 *     LANCZOS3 and BEST; memory: both intermediate images of the shears and
 *     the result, each of the picture's type, and for a turn past 45
 *     degrees the quarter-turned source too.
 * New fields may be added at the end of ZEM_RotateOptions; zero stays the
 * default for each, so a zero-initialised struct keeps its meaning.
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

/* angle: degrees, positive counter-clockwise as displayed. */
ZEM_ROTATE_API FIBITMAP *ZEM_RotateClassic(FIBITMAP *image, double angle);

/* The ways ZEM_RotateClassic can go. New values may be added at the end. */
typedef enum ZEM_RotationPath {
  ZEM_ROTATE_COPY = 0,       /* an unchanged copy: zero, NaN or whole turns */
  ZEM_ROTATE_EXACT = 1,      /* quarter or half turns: pixels moved, never changed */
  ZEM_ROTATE_SHEARS = 2,     /* an exact quarter turn if any, then three shears */
  ZEM_REFUSE_NO_IMAGE = 3,   /* image is NULL */
  ZEM_REFUSE_TYPE = 4,       /* a type or depth the engine does not turn */
  ZEM_REFUSE_NEEDS_SHEARS = 5, /* the type is only turned by quarter turns */
  ZEM_REFUSE_INFINITE = 6,   /* the angle is infinite */
  ZEM_REFUSE_TOO_LARGE = 7,  /* the turned canvas would be too large */
  ZEM_REFUSE_NO_CLEAR_ENTRY = 8 /* a transparent background for a palette with no transparent entry */
} ZEM_RotationPath;

ZEM_ROTATE_API ZEM_RotationPath ZEM_RotationPathFor(FIBITMAP *image, double angle);

/* A background colour: 0 to 255 each; alpha 0 is transparent, 255 opaque. */
typedef struct ZEM_Colour {
  unsigned char red, green, blue, alpha;
} ZEM_Colour;

/* background: NULL for the picture's own. */
ZEM_ROTATE_API FIBITMAP *ZEM_RotateOnBackground(FIBITMAP *image, double angle, const ZEM_Colour *background);
ZEM_ROTATE_API ZEM_RotationPath ZEM_RotationPathOnBackground(FIBITMAP *image, double angle,
                                                             const ZEM_Colour *background);

/* How the shears move rows and columns by fractions of a pixel. */
typedef enum ZEM_Filter {
  ZEM_FILTER_CLASSIC = 0,  /* two neighbours blended in 256ths, integer arithmetic */
  ZEM_FILTER_CUBIC = 1,    /* Keys' cubic convolution, a = -0.5: 4 taps */
  ZEM_FILTER_LANCZOS3 = 2, /* sinc(x) sinc(x/3): 6 taps */
  ZEM_FILTER_BEST = 3      /* the sharpest: sinc(x) sinc(x/8), 16 taps */
} ZEM_Filter;

/* Choices for ZEM_RotateWith; zero-initialised is every default. */
typedef struct ZEM_RotateOptions {
  const ZEM_Colour *background; /* the corners' colour; NULL for the picture's own */
  int threads;                  /* threads to use, the caller's included; 0 or 1: the caller's alone */
  ZEM_Filter filter;            /* the shears' kernel; ZEM_FILTER_CLASSIC by default */
} ZEM_RotateOptions;

ZEM_ROTATE_API FIBITMAP *ZEM_RotateWith(FIBITMAP *image, double angle, const ZEM_RotateOptions *options);

#ifdef __cplusplus
}
#endif

#endif
