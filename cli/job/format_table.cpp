#include "job/format_table.h"

#include "job/format_from_name.h"
#include "job/jpeg_output.h"
#include "job/output_format.h"
#include "jp2/jp2_writer.h"
#include "jpeg/jpeg_writer.h"
#include "options/option_table.h"
#include "png/png_writer.h"
#include "tiff/tiff_layout.h"
#include "tiff/tiff_writer.h"

#include <strings.h>

namespace {

bool TiffTakes(const OutputPage& page, TiffCompression compression, std::string& reason) {
  TiffLayout layout;
  if (LayoutOf(page, compression, layout, reason)) return true;
  if (layout.compressionsInstead) {
    reason +=
        "; choose " + LongOption(Option::kCompression) + "=" + CompressionNames(layout.compressionsInstead, " or ");
  }
  return false;
}

bool TiffWrite(const std::vector<OutputPage>& pages, const TiffChoices& choices, FreeImageIO* io, fi_handle handle,
               std::string& reason) {
  return WriteTiff(pages, choices.compression, choices.threads, {io, handle}, reason, choices.written);
}

const OwnWriter kTiffWriter = {TiffTakes, TiffWrite, true};

bool PngTakesPage(const OutputPage& page, TiffCompression, std::string& reason) {
  return PngTakes(page.picture, reason);
}

bool PngWrite(const std::vector<OutputPage>& pages, const TiffChoices& choices, FreeImageIO* io, fi_handle handle,
              std::string& reason) {
  return WritePng(pages[0].picture, choices.threads, io, handle, reason, choices.written);
}

// Made whole first: the writer reads each segment's rows and the rows
// before it, in any order.
const OwnWriter kPngWriter = {PngTakesPage, PngWrite, false};

// Every picture the JPEG row lists: its writer codes them all.
bool JpegTakes(const OutputPage& page, TiffCompression, std::string& reason) {
  const bool listed = FreeImage_GetImageType(page.picture) == FIT_BITMAP &&
                      InSet(FormatRow(FIF_JPEG).bitmapDepths, FreeImage_GetBPP(page.picture));
  if (!listed) reason = "JPEG stores 8 and 24-bit pictures alone";
  return listed;
}

bool JpegWrite(const std::vector<OutputPage>& pages, const TiffChoices& choices, FreeImageIO* io, fi_handle handle,
               std::string& reason) {
  std::vector<std::uint8_t> file;
  if (!JpegTakes(pages[0], TiffCompression::kDefault, reason)) return false;
  if (!CodedJpeg(pages[0], choices.quality, choices.threads, file, reason)) return false;
  return io->write_proc(file.data(), 1, unsigned(file.size()), handle) == file.size();
}

const OwnWriter kJpegWriter = {JpegTakes, JpegWrite, true};

bool Jp2TakesPage(const OutputPage& page, TiffCompression, std::string& reason) {
  return Jp2Takes(page.picture, reason);
}

bool Jp2Write(const std::vector<OutputPage>& pages, const TiffChoices& choices, FreeImageIO* io, fi_handle handle,
              std::string& reason) {
  return WriteJp2(pages[0].picture, choices.ratio, choices.threads, io, handle, reason);
}

// Made whole first: OpenJPEG takes the picture's samples whole.
const OwnWriter kJp2Writer = {Jp2TakesPage, Jp2Write, false};

constexpr Depths kNoDepths = 0;

// The sample types beside FIT_BITMAP.
constexpr Depths kGreyAndColour16 = DepthSet({FIT_UINT16, FIT_RGB16});
constexpr Depths kEveryType = DepthSet({FIT_UINT16, FIT_INT16, FIT_UINT32, FIT_INT32, FIT_FLOAT, FIT_DOUBLE,
                                        FIT_COMPLEX, FIT_RGB16, FIT_RGBA16, FIT_RGBF, FIT_RGBAF});

// A row written by the image library, storing `depths` of bitmap and
// `types`, and asked about see-through pixels at `seeThrough`; the rest of
// the row as most formats have it, for the table below to change.
OutputFormat Library(FREE_IMAGE_FORMAT fif, const char* name, std::vector<const char*> endings, Depths depths,
                     Depths types, Depths seeThrough) {
  return {fif,
          name,
          std::move(endings),
          Writer::kLibrary,
          nullptr,
          depths,
          types,
          seeThrough,
          QualityUse::kNone,
          false,
          PageUse::kFirst,
          0,
          0,
          false,
          true,
          nullptr,
          false,
          nullptr};
}

const char kJxrRefusal[] =
    "the image library cannot write JPEG-XR pictures; end the name in .tif, .png or .webp instead";

std::vector<OutputFormat> MakeTable() {
  std::vector<OutputFormat> table;
  // The program's own writer: every sample type, and pages without end.
  table.push_back({FIF_TIFF,
                   "TIFF",
                   {"tif", "tiff"},
                   Writer::kProgram,
                   &kTiffWriter,
                   DepthSet({1, 8, 24, 32}),
                   kEveryType,
                   DepthSet({1, 8, 32}),
                   QualityUse::kNone,
                   true,
                   PageUse::kEvery,
                   0,
                   0,
                   false,
                   true,
                   nullptr,
                   true,
                   nullptr});
  OutputFormat png = Library(FIF_PNG, "PNG", {"png"}, DepthSet({1, 4, 8, 24, 32}),
                             kGreyAndColour16 | DepthSet({FIT_RGBA16}), DepthSet({1, 4, 8, 32}));
  png.writer = Writer::kProgram;
  png.own = &kPngWriter;
  png.takesProfile = PngTakesProfile;  // libpng fails the whole write over a profile it does not take
  png.suggested = true;
  table.push_back(png);
  // The program's own writer: grey and colour, 8-bit palettes as the
  // library writes them (see CodeJpeg).
  OutputFormat jpeg = Library(FIF_JPEG, "JPEG", {"jpg", "jif", "jpeg", "jpe"}, DepthSet({8, 24}), kNoDepths, kNoDepths);
  jpeg.writer = Writer::kProgram;
  jpeg.own = &kJpegWriter;
  jpeg.quality = QualityUse::kQuality;
  jpeg.largestSide = kLargestJpegSide;
  table.push_back(jpeg);
  table.push_back(Library(FIF_BMP, "BMP", {"bmp"}, DepthSet({1, 4, 8, 16, 24, 32}), kNoDepths, DepthSet({32})));
  OutputFormat webp = Library(FIF_WEBP, "WebP", {"webp"}, DepthSet({24, 32}), kNoDepths, DepthSet({32}));
  webp.quality = QualityUse::kQuality;
  webp.largestSide = 16383;
  table.push_back(webp);
  OutputFormat gif = Library(FIF_GIF, "GIF", {"gif"}, DepthSet({1, 4, 8}), kNoDepths, DepthSet({1, 4, 8}));
  gif.pages = PageUse::kFrames;
  gif.largestSide = 65535;
  table.push_back(gif);
  OutputFormat ico = Library(FIF_ICO, "ICO", {"ico"}, DepthSet({1, 4, 8, 16, 24, 32}), kNoDepths, DepthSet({32}));
  ico.leastSide = 16;
  ico.largestSide = 256;
  ico.square = true;
  table.push_back(ico);
  OutputFormat targa =
      Library(FIF_TARGA, "TARGA", {"tga", "targa"}, DepthSet({8, 16, 24, 32}), kNoDepths, DepthSet({8, 32}));
  targa.largestSide = 65535;
  table.push_back(targa);
  for (FREE_IMAGE_FORMAT fif : {FIF_J2K, FIF_JP2}) {
    OutputFormat jpeg2000 = Library(fif, fif == FIF_J2K ? "J2K" : "JP2", {}, DepthSet({8, 24, 32}),
                                    kGreyAndColour16 | DepthSet({FIT_RGBA16}), DepthSet({32}));
    jpeg2000.endings = fif == FIF_J2K ? std::vector<const char*>{"j2k", "j2c"} : std::vector<const char*>{"jp2"};
    jpeg2000.quality = QualityUse::kRatio;
    // A JP2 file is the program's own, to carry the profile and metadata;
    // a bare codestream has no place for them and stays the library's.
    if (fif == FIF_JP2) {
      jpeg2000.writer = Writer::kProgram;
      jpeg2000.own = &kJp2Writer;
      jpeg2000.takesProfile = Jp2TakesProfile;
    }
    table.push_back(jpeg2000);
  }
  table.push_back(Library(FIF_JNG, "JNG", {"jng"}, DepthSet({8, 24, 32}), kNoDepths, DepthSet({32})));
  // Netpbm: each ending writes the text form; the format's own name, the binary one.
  const Depths netpbm = DepthSet({1, 8, 24});
  table.push_back(Library(FIF_PBM, "PBM", {"pbm"}, netpbm, kGreyAndColour16, kNoDepths));
  table.push_back(Library(FIF_PBMRAW, "PBMRAW", {"pbmraw"}, netpbm, kGreyAndColour16, kNoDepths));
  table.push_back(Library(FIF_PGM, "PGM", {"pgm"}, netpbm, kGreyAndColour16, kNoDepths));
  table.push_back(Library(FIF_PGMRAW, "PGMRAW", {"pgmraw"}, netpbm, kGreyAndColour16, kNoDepths));
  table.push_back(Library(FIF_PPM, "PPM", {"ppm"}, netpbm, kGreyAndColour16, kNoDepths));
  table.push_back(Library(FIF_PPMRAW, "PPMRAW", {"ppmraw"}, netpbm, kGreyAndColour16, kNoDepths));
  table.push_back(Library(FIF_WBMP, "WBMP", {"wap", "wbmp", "wbm"}, DepthSet({1}), kNoDepths, kNoDepths));
  // The PSD writer's bitmaps under 24 bits and its float pictures are files
  // its own reader cannot read, and that reader leaks on every picture:
  // what it writes is not read back, and it keeps its alpha channel.
  OutputFormat psd =
      Library(FIF_PSD, "PSD", {"psd", "psb"}, DepthSet({24, 32}),
              DepthSet({FIT_UINT16, FIT_INT16, FIT_RGB16, FIT_RGBA16, FIT_RGBF, FIT_RGBAF}), DepthSet({32}));
  psd.readsBack = false;
  table.push_back(psd);
  table.push_back(Library(FIF_XPM, "XPM", {"xpm"}, DepthSet({8, 24}), kNoDepths, kNoDepths));
  table.push_back(Library(FIF_HDR, "HDR", {"hdr"}, kNoDepths, DepthSet({FIT_RGBF}), kNoDepths));
  table.push_back(Library(FIF_EXR, "EXR", {"exr"}, kNoDepths, DepthSet({FIT_FLOAT, FIT_RGBF, FIT_RGBAF}), kNoDepths));
  table.push_back(Library(FIF_PFM, "PFM", {"pfm"}, kNoDepths, DepthSet({FIT_FLOAT, FIT_RGBF}), kNoDepths));
  // The library's JPEG-XR writer writes nothing, for any picture, and
  // reads memory it should not on the way.
  OutputFormat jxr = Library(FIF_JXR, "JPEG-XR", {"jxr", "wdp", "hdp", "jpeg-xr"}, kNoDepths, kNoDepths, kNoDepths);
  jxr.writer = Writer::kNobody;
  jxr.refusal = kJxrRefusal;
  table.push_back(jxr);
  return table;
}

}  // namespace

const std::vector<OutputFormat>& OutputFormats() {
  static const std::vector<OutputFormat> kTable = MakeTable();
  return kTable;
}

const OutputFormat* FormatEndingIn(const char* name) {
  const char* ending = NameEnding(name);
  if (!ending) return nullptr;
  for (const OutputFormat& format : OutputFormats()) {
    for (const char* own : format.endings) {
      if (strcasecmp(ending, own) == 0) return &format;
    }
  }
  return nullptr;
}

const OutputFormat& FormatRow(FREE_IMAGE_FORMAT fif) {
  for (const OutputFormat& format : OutputFormats()) {
    if (format.fif == fif) return format;
  }
  static const OutputFormat kUnlisted = {FIF_UNKNOWN,
                                         "this format",
                                         {},
                                         Writer::kNobody,
                                         nullptr,
                                         0,
                                         0,
                                         0,
                                         QualityUse::kNone,
                                         false,
                                         PageUse::kFirst,
                                         0,
                                         0,
                                         false,
                                         false,
                                         nullptr,
                                         false,
                                         "no picture format has this name's ending"};
  return kUnlisted;
}

const OutputFormat& StandardOutputFormat() { return OutputFormats().front(); }
