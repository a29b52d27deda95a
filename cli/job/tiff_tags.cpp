/*
 * Asks libtiff directly about a file's pages: which orientation each declares, and whether one
 * decodes in full and with what kind of samples. TiffOrientations and SoundPageKind each open
 * their own handle on the stream, and TakeTiffOrientation puts an orientation on a loaded image.
 * SoundPageKind judges partly by the shared store of codec errors, so it empties that before and
 * after its trial.
 */
#include "job/tiff_tags.h"

#include "files/tiff_handle.h"
#include "job/library_messages.h"
#include "job/orientation.h"

#include <tiffio.h>

#include <memory>
#include <new>
#include <vector>

namespace {

// A strip or tile larger than this is not read to find out whether the
// page is sound: the page is then simply called undecodable.
const tmsize_t kLargestPiece = tmsize_t(64) << 20;

// Reads every strip or tile of the current page. False on the first
// error.
bool ReadsWhole(TIFF* tiff) {
  const bool tiled = TIFFIsTiled(tiff);
  // The size of one decoded piece, enough for each of them, so a single buffer is reused and the
  // pixels are thrown away.
  const tmsize_t size = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
  const uint32_t pieces = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  if (size <= 0 || size > kLargestPiece || pieces == 0) return false;
  // A piece that does not fit in memory leaves the page undecodable.
  const std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[static_cast<std::size_t>(size)]);
  if (!buffer) return false;
  for (uint32_t i = 0; i < pieces; ++i) {
    const tmsize_t got =
        tiled ? TIFFReadEncodedTile(tiff, i, buffer.get(), size) : TIFFReadEncodedStrip(tiff, i, buffer.get(), size);
    // Only a negative count is an error; a last strip with fewer rows rightly gives fewer bytes
    // than `size`.
    if (got < 0) return false;
  }
  // The codec can report an error and still return a count, so its messages are checked as well.
  return TakeCodecErrors().empty();
}

std::string KindOf(TIFF* tiff) {
  // Photometric has no default in libtiff, so a page without that tag keeps the grey set here.
  uint16_t bits = 1, samples = 1, format = SAMPLEFORMAT_UINT, photometric = PHOTOMETRIC_MINISBLACK;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  const char* number = format == SAMPLEFORMAT_IEEEFP                                               ? " floating-point"
                       : format == SAMPLEFORMAT_INT                                                ? " signed"
                       : format == SAMPLEFORMAT_COMPLEXINT || format == SAMPLEFORMAT_COMPLEXIEEEFP ? " complex"
                                                                                                   : "";
  std::string colour;
  switch (photometric) {
    case PHOTOMETRIC_RGB: colour = samples > 3 ? " RGBA" : " RGB"; break;
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE: colour = samples > 1 ? " grey and alpha" : " grey"; break;
    case PHOTOMETRIC_PALETTE: colour = " palette"; break;
    case PHOTOMETRIC_SEPARATED: colour = " CMYK"; break;
    case PHOTOMETRIC_YCBCR: colour = " YCbCr"; break;
    case PHOTOMETRIC_CIELAB: colour = " CIE L*a*b*"; break;
    default: colour = " " + std::to_string(samples) + "-channel"; break;
  }
  // Each part brings its own leading space, so an unsigned format adds nothing: 16 signed bits and
  // two min-is-black samples give "16-bit signed grey and alpha samples".
  return std::to_string(bits) + "-bit" + number + colour + " samples";
}

}  // namespace

std::vector<int> TiffOrientations(DescriptorStream& stream) {
  std::vector<int> orientations;
  {
    QuietLibrary quiet;
    stream.Rewind();
    LibraryFile file{stream.IO(), stream.Handle()};
    GatheredCodecErrors errors;
    if (const OwnedTiff tiff{OpenTiff(file, "rm", errors)}) {
      // The first directory is read on opening. A next one that cannot be read ends the loop just
      // as the end of the chain does, so the list may be shorter than the chain.
      do {
        uint16_t orientation = 1;
        if (!TIFFGetField(tiff.get(), TIFFTAG_ORIENTATION, &orientation) || orientation < 1 || orientation > 8) {
          orientation = 1;
        }
        orientations.push_back(orientation);
      } while (TIFFReadDirectory(tiff.get()));
    }
  }
  stream.Rewind();
  return orientations;
}

void TakeTiffOrientation(FIBITMAP* image, int orientation) {
  FITAG* existing = nullptr;
  // Orientation 1 is already upright and needs no tag, and an orientation the image carries itself
  // wins over the one given.
  if (orientation == 1 || (FreeImage_GetMetadata(FIMD_EXIF_MAIN, image, "Orientation", &existing) && existing)) return;
  SetCameraOrientation(image, orientation);
}

std::string SoundPageKind(DescriptorStream& stream, int page) {
  std::string kind;
  TakeCodecErrors();
  stream.Rewind();
  LibraryFile file{stream.IO(), stream.Handle()};
  GatheredCodecErrors errors;
  if (const OwnedTiff tiff{OpenTiff(file, "rm", errors)}) {
    // The page must be selected first, since ReadsWhole and KindOf work on the handle's current
    // directory.
    if (TIFFSetDirectory(tiff.get(), tdir_t(page)) && TakeCodecErrors().empty() && ReadsWhole(tiff.get())) {
      kind = KindOf(tiff.get());
    }
  }
  // Errors from this trial are dropped so that a later caller does not take them for its own.
  TakeCodecErrors();
  stream.Rewind();
  return kind;
}
