// Every format a result can be written in, one row each: the name endings
// that choose it, who writes it, what it stores, what the user's -q and
// --compression mean to it, the sizes it holds and how many pages. Every
// decision about an output reads its row. A format the image library
// writes is one row; one the program writes is a row and its writer.
#ifndef ZEM_CLI_FORMAT_TABLE_H
#define ZEM_CLI_FORMAT_TABLE_H

#include "tiff/output_page.h"
#include "tiff/tiff_compression.h"

#include <FreeImage.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// How a TIFF is written: its compression, and the threads that code it
// (a JPEG's too, and its quality).
struct TiffChoices {
  TiffCompression compression = TiffCompression::kDefault;
  int threads = 1;
  std::function<void(double share)> written;  // told how far the writing has come
  int quality = 90;                           // a JPEG's, 1 to 100
  int ratio = 1;                              // a JPEG 2000 file's compression ratio, as -q gives it (1: lossless)
};

// Who writes a format.
enum class Writer {
  kProgram,  // the program's own writer, the row's `own`
  kLibrary,  // the image library
  kNobody,   // no one: a name ending in it is refused with the row's `refusal`
};

// The program's own writer of a format.
struct OwnWriter {
  // Whether it can lay out `page` with `compression`; false, with `reason`
  // saying what to use instead, when it cannot.
  bool (*takes)(const OutputPage& page, TiffCompression compression, std::string& reason);
  // Writes `pages` through the library's I/O callbacks; false, with
  // `reason` set (or empty when the output itself failed), on failure.
  bool (*write)(const std::vector<OutputPage>& pages, const TiffChoices& choices, FreeImageIO* io, fi_handle handle,
                std::string& reason);
  // Whether an uncropped turn is made a run of rows at a time as it is
  // written, never whole.
  bool madeAsWritten;
};

// What -q means to a format.
enum class QualityUse {
  kNone,     // nothing
  kQuality,  // the library's save flags are the quality itself
  kRatio,    // a compression ratio: 1:1 at 100, doubling every 10 below, up to 512:1
};

// Which of the input's pages a result holds.
enum class PageUse {
  kFirst,   // the first alone
  kEvery,   // every page, in order
  kFrames,  // every frame of an animation in the same format, when each covers the whole picture
};

// A set of bit depths (1 to 32) or of the library's sample types.
using Depths = std::uint64_t;
constexpr Depths DepthSet(std::initializer_list<unsigned> depths) {
  Depths set = 0;
  for (unsigned depth : depths) set |= Depths(1) << depth;
  return set;
}
constexpr bool InSet(Depths set, unsigned member) { return member < 64 && (set >> member & 1) != 0; }

struct OutputFormat {
  FREE_IMAGE_FORMAT fif;
  const char* name;                  // as messages name it (the library's name for it)
  std::vector<const char*> endings;  // lower case, without the dot; the first is the one suggested
  Writer writer;
  const OwnWriter* own;  // for Writer::kProgram
  Depths bitmapDepths;   // the depths of library bitmaps it stores
  Depths sampleTypes;    // the other sample types it stores (FREE_IMAGE_TYPE values)
  // The bits per pixel (of any sample type) for which it is asked whether
  // it keeps a picture's see-through pixels; the program's own writer
  // keeps them for these depths of bitmap.
  Depths seeThrough;
  QualityUse quality;
  bool takesCompression;  // --compression
  PageUse pages;
  unsigned leastSide, largestSide;  // pixels a side (0: no limit)
  bool square;                      // stores square pictures alone
  bool readsBack;                   // what it wrote can be read back to check it
  bool (*takesProfile)(FIBITMAP*);  // whether a picture's profile can go with it; null: any
  bool suggested;                   // named instead when another format cannot store a picture
  const char* refusal;              // for Writer::kNobody
};

// Every row: TIFF first, which is also what standard output gets.
const std::vector<OutputFormat>& OutputFormats();

// The row whose ending `name`'s last ending is (as FormatFromName reads
// it, any case); null for none.
const OutputFormat* FormatEndingIn(const char* name);

// The row of `fif`: a row written by nobody for a format without one.
const OutputFormat& FormatRow(FREE_IMAGE_FORMAT fif);

// The row standard output is written in.
const OutputFormat& StandardOutputFormat();

#endif
