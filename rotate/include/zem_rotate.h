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
 * three-shear rotation) that blend neighbouring pixels in 256ths with integer
 * arithmetic only. The canvas grows to hold the whole turned picture; corners
 * that no source pixel reaches are background:
 *   - 24 and 32 bits: 255 in every byte (white, and opaque alpha); for a
 *     32-bit picture with transparency, transparent white (255, 255, 255, 0);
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
 * Depths and image types handled:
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
 *   - Non-bitmap sample types (float, 32-bit integers): exact quarter and
 *     half turns only; any other angle gives no image.
 * The result's resolution is the source's, horizontal to horizontal and
 * vertical to vertical; the result gets the source's ICC colour profile,
 * and a 1- or 8-bit result its transparency table. Nothing else is carried
 * over (no metadata).
 *
 * Ownership: `image` is only read, never changed or released. The result is
 * a new image that the caller releases with FreeImage_Unload.
 *
 * No image (NULL) is returned when `image` is NULL, when its depth is not 1, 8,
 * 24 or 32 bits per pixel, when the angle is infinite, when a non-bitmap image
 * would need shearing, or when an allocation fails. An angle of zero (of
 * either sign) or NaN gives an unchanged copy, for any depth.
 *
 * Memory: besides the source, at most two images exist at any one time (the
 * result among them), each about the size of the turned picture: the result
 * alone for a whole quarter or half turn; for any other angle the two
 * intermediates of the shears, the result being mostly the second of them
 * itself, made wide enough and sheared in place. Beyond them, while the
 * shears run: at most 32 KB of blended rows, one row of pixels, and for
 * angles past 45 degrees a strip of 64 turned rows (512 for 1 bit).
 * The call prints nothing, throws nothing, keeps no state between calls and
 * starts no thread; the same input and angle always give the same bytes.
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

#ifdef __cplusplus
}
#endif

#endif
