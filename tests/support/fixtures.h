// Small pictures made by the tests themselves, and ways to look at them.
#ifndef ZEM_TESTS_FIXTURES_H
#define ZEM_TESTS_FIXTURES_H

#include "image/image.h"
#include "support/raw_exif.h"

#include <FreeImage.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fixtures {

// The program's own owner of a picture, so that the tests release pictures
// as the program does.
using Image = ::Image;

// A picture of the given size and depth whose every byte, row padding
// included, is pseudo-random from `seed`. 1- and 8-bit pictures get a grey
// ramp palette (black first) unless the caller sets another.
Image RandomImage(int width, int height, unsigned bpp, std::uint32_t seed, FREE_IMAGE_TYPE type = FIT_BITMAP);

// A picture whose every byte, row padding included, is `fill`.
Image Filled(int width, int height, unsigned bpp, BYTE fill);

// One row (height 1) or one column (width 1) of 8-bit samples.
Image Row8(const std::vector<int>& values);
Image Column8(const std::vector<int>& values);

void SetGreyPalette(FIBITMAP* image, bool inverted);

// Pixel (x, y) as one number: the bit for 1-bit pictures, the bytes packed
// little-end first for the others.
std::uint32_t PixelAt(FIBITMAP* image, int x, int y);
void SetPixel(FIBITMAP* image, int x, int y, std::uint32_t value);

// The bytes of one sample of pixel (x, y), for multi-byte pictures.
std::vector<int> BytesAt(FIBITMAP* image, int x, int y);

// Pixel values of row y, or of column x, as ints.
std::vector<int> RowValues(FIBITMAP* image, int y);
std::vector<int> ColumnValues(FIBITMAP* image, int x);

// Every byte of the pixel block, padding included.
std::vector<std::uint8_t> AllBytes(FIBITMAP* image);

// Whether two pictures of the same type and size hold the same pixels:
// the same bytes, row padding included, except that any two NaN samples of
// floating-point pictures count as equal.
bool SameSamples(FIBITMAP* a, FIBITMAP* b);
// The same for the pixels of stored row y alone (of a, and of b unless
// yOfB names another of its rows).
bool SameRowSamples(FIBITMAP* a, FIBITMAP* b, int y, int yOfB = -1);

// True when every bit and byte after the last pixel of every row is 0.
bool PaddingIsZero(FIBITMAP* image);

// The displayed colour of pixel (x, y): through the palette for 1 and 8
// bits, the pixel's red, green and blue otherwise.
std::uint32_t ColourAt(FIBITMAP* image, int x, int y);

// Where result pixel (x', y') comes from in the source after k quarter
// turns counter-clockwise (as displayed) of a W x H picture.
void QuarterTurnSource(int k, int width, int height, int xr, int yr, int& x, int& y);

// Every page of the TIFF file at `path`, as the library reads them (empty
// when it cannot open the file).
std::vector<Image> LoadTiffPages(const std::string& path);

// Where pixel (x, y) of the picture as orientation k shows it comes from in
// the stored w x h picture, both counted from the top: the TIFF and EXIF
// definition (row 0 of the stored picture is seen at the top for 1, at the
// top mirrored for 2, at the bottom for 4, on the left for 5 ...).
void StoredFor(int k, int w, int h, int x, int y, int& sx, int& sy);

// The JPEG file at `path` as libjpeg's accurate decoding gives it
// (djpeg -dct int): 24-bit colour or 8-bit grey. None when djpeg fails.
Image AccuratelyDecoded(const std::string& path);

// Every tag of every model, by model number and key ("2/Make"): its type,
// count and stored bytes, so that two pictures' metadata can be compared.
std::map<std::string, std::string> TagsOf(FIBITMAP* picture);

// The text of an ASCII tag, without its closing NUL; empty when absent.
std::string TagText(FIBITMAP* picture, FREE_IMAGE_MDMODEL model, const char* key);

// The first value of a SHORT tag; -1 when absent or of another type.
int TagShort(FIBITMAP* picture, FREE_IMAGE_MDMODEL model, const char* key);

// The file the image library writes of `picture` in format `fif`, with
// its default flags or `flags`.
std::vector<std::uint8_t> LibraryFile(FREE_IMAGE_FORMAT fif, FIBITMAP* picture, int flags = 0);

// The picture's transparency table, an entry a value.
std::vector<int> TransparencyOf(FIBITMAP* picture);

// The picture's palette, each entry as 0xRRGGBB; empty without one.
std::vector<std::uint32_t> PaletteColours(FIBITMAP* picture);

// `text` as the picture's comment (the Comments model's "Comment" tag).
void SetComment(FIBITMAP* image, const std::string& text);

// The picture the image library reads from a file of format `fif` held in
// `bytes`; none when it cannot.
Image LibraryReading(FREE_IMAGE_FORMAT fif, std::vector<std::uint8_t> bytes);

// Runs `command` in the shell: its standard output added to `out`, and
// whether it ended with status 0.
bool RunCommand(const std::string& command, std::string& out);

// What `command` prints on standard output; empty when it cannot run.
std::string CommandOutput(const std::string& command);

}  // namespace fixtures

#endif
