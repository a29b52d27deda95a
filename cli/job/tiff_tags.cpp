#include "job/tiff_tags.h"

#include "job/library_messages.h"

#include <tiffio.h>

#include <memory>
#include <new>
#include <vector>

namespace {

// The codec reads through the stream's own callbacks; it never writes.
tmsize_t ReadBytes(thandle_t handle, void* buffer, tmsize_t size) {
  auto* stream = static_cast<DescriptorStream*>(handle);
  return tmsize_t(stream->IO()->read_proc(buffer, 1, unsigned(size), stream->Handle()));
}
tmsize_t WriteNothing(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekTo(thandle_t handle, toff_t offset, int origin) {
  auto* stream = static_cast<DescriptorStream*>(handle);
  if (offset > toff_t(0x7FFFFFFF)) return toff_t(-1);
  if (stream->IO()->seek_proc(stream->Handle(), long(offset), origin) != 0) return toff_t(-1);
  return toff_t(stream->IO()->tell_proc(stream->Handle()));
}
int CloseNothing(thandle_t) { return 0; }
toff_t SizeOf(thandle_t handle) {
  auto* stream = static_cast<DescriptorStream*>(handle);
  FreeImageIO* io = stream->IO();
  const long at = io->tell_proc(stream->Handle());
  io->seek_proc(stream->Handle(), 0, SEEK_END);
  const long size = io->tell_proc(stream->Handle());
  io->seek_proc(stream->Handle(), at, SEEK_SET);
  return toff_t(size < 0 ? 0 : size);
}
int MapNothing(thandle_t, void**, toff_t*) { return 0; }
void UnmapNothing(thandle_t, void*, toff_t) {}

struct Closer {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using OwnedTiff = std::unique_ptr<TIFF, Closer>;

OwnedTiff Open(DescriptorStream& stream) {
  stream.Rewind();
  // "m": no memory mapping; "h": the header alone is read at first.
  return OwnedTiff(TIFFClientOpen("input", "rm", &stream, ReadBytes, WriteNothing, SeekTo, CloseNothing, SizeOf,
                                  MapNothing, UnmapNothing));
}

// A strip or tile larger than this is not read to find out whether the
// page is sound: the page is then simply called undecodable.
const tmsize_t kLargestPiece = tmsize_t(64) << 20;

// Reads every strip or tile of the current page. False on the first
// error.
bool ReadsWhole(TIFF* tiff) {
  const bool tiled = TIFFIsTiled(tiff);
  const tmsize_t size = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
  const uint32_t pieces = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  if (size <= 0 || size > kLargestPiece || pieces == 0) return false;
  std::vector<unsigned char> buffer;
  try {
    buffer.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (uint32_t i = 0; i < pieces; ++i) {
    const tmsize_t got = tiled ? TIFFReadEncodedTile(tiff, i, buffer.data(), size)
                               : TIFFReadEncodedStrip(tiff, i, buffer.data(), size);
    if (got < 0) return false;
  }
  return TakeCodecErrors().empty();
}

std::string KindOf(TIFF* tiff) {
  uint16_t bits = 1, samples = 1, format = SAMPLEFORMAT_UINT, photometric = PHOTOMETRIC_MINISBLACK;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  const char* number = format == SAMPLEFORMAT_IEEEFP ? " floating-point" : format == SAMPLEFORMAT_INT ? " signed"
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
  return std::to_string(bits) + "-bit" + number + colour + " samples";
}

}  // namespace

std::vector<int> TiffOrientations(DescriptorStream& stream) {
  std::vector<int> orientations;
  SetLibraryMessagesQuiet(true);
  if (OwnedTiff tiff = Open(stream)) {
    do {
      uint16_t orientation = 1;
      if (!TIFFGetField(tiff.get(), TIFFTAG_ORIENTATION, &orientation) || orientation < 1 || orientation > 8) {
        orientation = 1;
      }
      orientations.push_back(orientation);
    } while (TIFFReadDirectory(tiff.get()));
  }
  SetLibraryMessagesQuiet(false);
  TakeCodecErrors();
  stream.Rewind();
  return orientations;
}

void TakeTiffOrientation(FIBITMAP* image, int orientation) {
  FITAG* existing = nullptr;
  if (orientation == 1 || (FreeImage_GetMetadata(FIMD_EXIF_MAIN, image, "Orientation", &existing) && existing)) return;
  FITAG* tag = FreeImage_CreateTag();
  if (!tag) return;
  const WORD value = WORD(orientation);
  FreeImage_SetTagKey(tag, "Orientation");
  FreeImage_SetTagID(tag, 0x0112);
  FreeImage_SetTagType(tag, FIDT_SHORT);
  FreeImage_SetTagCount(tag, 1);
  FreeImage_SetTagLength(tag, sizeof value);
  FreeImage_SetTagValue(tag, &value);
  FreeImage_SetMetadata(FIMD_EXIF_MAIN, image, "Orientation", tag);
  FreeImage_DeleteTag(tag);
}

std::string SoundPageKind(DescriptorStream& stream, int page) {
  std::string kind;
  TakeCodecErrors();
  if (OwnedTiff tiff = Open(stream)) {
    if (TIFFSetDirectory(tiff.get(), tdir_t(page)) && TakeCodecErrors().empty() && ReadsWhole(tiff.get())) {
      kind = KindOf(tiff.get());
    }
  }
  TakeCodecErrors();
  stream.Rewind();
  return kind;
}
