/*
 * Lays out all the pages before the output is opened, then writes them one after another through a
 * single libtiff handle. For each page WritePage puts down the EXIF directories, sets the tags,
 * passes the coded strips on and ends the directory. One TiffErrors gathers libtiff's messages for
 * the whole run, and text in it fails the write even when the calls themselves succeeded.
 */
#include "tiff/tiff_writer.h"

#include "tiff/exact_resolution.h"
#include "tiff/ordered_strips.h"
#include "tiff/tiff_layout.h"
#include "tiff/tiff_metadata.h"

#include <tiffio.h>

#include <cstdint>
#include <vector>

namespace {

// Pictures whose samples come near 4 GiB are written as BigTIFF, which
// classic TIFF's 32-bit offsets cannot address.
const std::uint64_t kBigTiffBytes = std::uint64_t(3) << 30;

// Samples are counted twice over, so 1.5 GiB of them already reaches the limit: 30000 rows of
// 60000 bytes are 1.8 billion bytes, doubled to 3.6 billion, and go to BigTIFF.
bool NeedsBigTiff(const std::vector<TiffLayout>& layouts) {
  std::uint64_t bytes = 0;
  for (const TiffLayout& layout : layouts) bytes += layout.rowBytes * layout.height * 2;
  return bytes >= kBigTiffBytes;
}

// TIFF colour maps hold 16-bit values, and 257 spreads 0..255 over 0..65535 exactly: 128 becomes
// 32896, 255 becomes 65535. libtiff reads 1 << bitsPerSample values from each array, so entries
// beyond the palette's own are there too, as black.
void SetColourMap(TIFF* tiff, FIBITMAP* picture, const TiffLayout& layout) {
  const unsigned entries = 1u << layout.bitsPerSample;
  const RGBQUAD* palette = FreeImage_GetPalette(picture);
  const unsigned used = FreeImage_GetColorsUsed(picture);
  std::vector<std::uint16_t> red(entries, 0), green(entries, 0), blue(entries, 0);
  for (unsigned i = 0; i < entries && i < used; ++i) {
    red[i] = std::uint16_t(palette[i].rgbRed * 257);
    green[i] = std::uint16_t(palette[i].rgbGreen * 257);
    blue[i] = std::uint16_t(palette[i].rgbBlue * 257);
  }
  TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
}

// Resolution in dots per inch, as readers expect it.
void SetResolution(TIFF* tiff, FIBITMAP* picture) {
  const StoredResolution resolution = ResolutionToWrite(picture);
  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, resolution.x);
  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, resolution.y);
}

void SetLayout(TIFF* tiff, FIBITMAP* picture, const TiffLayout& layout) {
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bitsPerSample);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samplesPerPixel);
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, layout.sampleFormat);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.rowsPerStrip);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
  // Predictor belongs to the codec, so libtiff knows the tag only once Compression is set.
  if (layout.predictor != PREDICTOR_NONE) TIFFSetField(tiff, TIFFTAG_PREDICTOR, layout.predictor);
  if (layout.alpha) {
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  // libtiff takes the map's length from BitsPerSample, which must be set by now.
  if (layout.colourMap) SetColourMap(tiff, picture, layout);
  SetResolution(tiff, picture);
}

// How far the writing has come, in strips of every page.
struct StripCount {
  // Shared by all the pages, so the share told keeps growing from one page to the next.
  std::uint64_t done, all;
  const std::function<void(double)>& written;
};

bool WritePage(TIFF* tiff, const OutputPage& page, const TiffLayout& layout, int number, int pages, int threads,
               StripCount& count, TiffErrors& errors, std::string& reason) {
  FIBITMAP* picture = page.picture;
  ExifOffsets offsets;
  // Written ahead of the page's own tags, because SetPageMetadata needs the offsets this fills in.
  if (!WriteExifDirectories(tiff, page, offsets)) {
    reason = "the picture's EXIF tags could not be written";
    return false;
  }
  SetLayout(tiff, picture, layout);
  SetPageMetadata(tiff, picture, offsets);
  if (pages > 1) {
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    // Page numbers count from 0.
    TIFFSetField(tiff, TIFFTAG_PAGENUMBER, number, pages);
  }
  std::string writeReason;
  auto write = [&](std::uint32_t strip, const CodedStrip& coded) {
    // The strip is already coded, so it goes in raw, without passing through libtiff's codec
    // again.
    if (TIFFWriteRawStrip(tiff, strip, const_cast<std::uint8_t*>(coded.Bytes()), tmsize_t(coded.size)) >= 0) {
      if (count.written) count.written(double(++count.done) / double(count.all));
      return true;
    }
    writeReason = "the image could not be written";
    return false;
  };
  if (!CodeStripsInOrder(page, layout, threads, write, reason)) {
    // A failed write gives its own reason, which replaces whatever CodeStripsInOrder left.
    if (!writeReason.empty()) reason = writeReason;
    return false;
  }
  if (!TIFFWriteDirectory(tiff)) {
    reason = "the image could not be written";
    return false;
  }
  // May return false with no reason set; WriteTiff then supplies one.
  return errors.text.empty();
}

}  // namespace

bool WriteTiff(const std::vector<OutputPage>& pages, TiffCompression compression, int threads, LibraryFile output,
               std::string& reason, const std::function<void(double share)>& written) {
  std::vector<TiffLayout> layouts(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // A page that cannot be laid out ends the call before anything is written.
    if (!LayoutOf(pages[i], compression, layouts[i], reason)) return false;
  }
  TiffErrors errors;
  TIFF* tiff = OpenTiff(output, NeedsBigTiff(layouts) ? "w8" : "w", errors);
  if (!tiff) {
    reason = "the image could not be written";
    return false;
  }
  StripCount count{0, 0, written};
  for (const TiffLayout& layout : layouts) count.all += layout.strips;
  bool done = true;
  for (std::size_t i = 0; i < pages.size() && done; ++i) {
    done = WritePage(tiff, pages[i], layouts[i], int(i), int(pages.size()), threads, count, errors, reason);
  }
  TIFFClose(tiff);
  // Closing can still flush data and report errors, so the text is looked at again after it.
  if (done && !errors.text.empty()) done = false;
  // libtiff's own words are added in brackets, unless the reason already holds them.
  if (!errors.text.empty() && reason.find(errors.text) == std::string::npos) {
    if (reason.empty()) reason = "the image could not be written";
    reason += " (" + errors.text + ")";
  }
  return done;
}
