#include "jpeg/jpeg_writer.h"

#include "jpeg/jpeg_markers.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <jpeglib.h>

namespace {

// A band of rows, counted from the top, and what coding it gave.
struct Band {
  unsigned first = 0, rows = 0;
  std::vector<std::uint8_t> file;  // a whole JPEG of the band alone
  std::string why;
};

struct Coder {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = "";
};

[[noreturn]] void GiveUp(j_common_ptr info) {
  Coder& coder = *static_cast<Coder*>(info->client_data);
  (*info->err->format_message)(info, coder.message);
  std::longjmp(coder.jump, 1);
}

void Ignore(j_common_ptr) {}

bool IsGrey(FIBITMAP* picture) { return FreeImage_GetBPP(picture) == 8; }

// Codes `band` of `picture` into memory that libjpeg allocates (`*bytes`,
// freed by the caller either way).
bool CodeRows(Coder& coder, FIBITMAP* picture, int quality, const Band& band, unsigned char** bytes,
              unsigned long* size) {
  if (setjmp(coder.jump)) return false;
  jpeg_compress_struct& info = coder.info;
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, bytes, size);
  const bool grey = IsGrey(picture);
  info.image_width = FreeImage_GetWidth(picture);
  info.image_height = band.rows;
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : FI_RGBA_RED == 2 ? JCS_EXT_BGR : JCS_EXT_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  info.dct_method = JDCT_ISLOW;
  info.write_JFIF_header = FALSE;
  jpeg_start_compress(&info, TRUE);
  const unsigned height = FreeImage_GetHeight(picture);
  while (info.next_scanline < band.rows) {
    JSAMPROW row = FreeImage_GetScanLine(picture, int(height - 1 - (band.first + info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  return true;
}

void Code(FIBITMAP* picture, int quality, Band& band) {
  Coder coder;
  coder.info.err = jpeg_std_error(&coder.errors);
  coder.errors.error_exit = GiveUp;
  coder.errors.output_message = Ignore;
  coder.info.client_data = &coder;
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  if (CodeRows(coder, picture, quality, band, &bytes, &size)) {
    band.file.assign(bytes, bytes + size);
  } else {
    band.why = coder.message;
  }
  jpeg_destroy_compress(&coder.info);
  std::free(bytes);
}

// Block rows per band: 16 (256 rows of 4:2:0 colour), fewer where a wide
// picture would make a restart interval of more than 65535 blocks.
unsigned BlockRowsPerBand(unsigned width, unsigned blockSide) {
  const unsigned perRow = (width + blockSide - 1) / blockSide;
  return std::max(1u, std::min(16u, 65535u / perRow));
}

// Where the start of scan of a band's file begins; 0 if it has none.
std::size_t ScanStart(const std::vector<std::uint8_t>& file) {
  const std::vector<JpegSegment> segments = HeaderSegments(file.data(), file.size());
  if (segments.empty()) return 0;
  const std::size_t at = segments.back().start + segments.back().length;
  return at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] == 0xDA ? at : 0;
}

void PutShort(std::vector<std::uint8_t>& file, unsigned value) {
  file.push_back(std::uint8_t(value >> 8));
  file.push_back(std::uint8_t(value & 0xFF));
}

// The bands' files joined into one: the first band's tables and frame, its
// height made the picture's, a restart interval of one band, and every
// band's coded data, without their end of image but the last.
bool Join(const std::vector<Band>& bands, unsigned height, unsigned interval,
          const std::vector<std::uint8_t>& markers, std::vector<std::uint8_t>& file) {
  const std::vector<std::uint8_t>& first = bands[0].file;
  const std::size_t scan = ScanStart(first);
  if (scan == 0) return false;
  file.assign(first.begin(), first.begin() + 2);
  file.insert(file.end(), markers.begin(), markers.end());
  const std::size_t frameFrom = file.size();
  file.insert(file.end(), first.begin() + 2, first.begin() + long(scan));
  for (const JpegSegment& segment : HeaderSegments(file.data(), file.size())) {
    if (segment.start < frameFrom || segment.marker != 0xC0) continue;
    file[segment.DataStart() + 1] = std::uint8_t(height >> 8);
    file[segment.DataStart() + 2] = std::uint8_t(height & 0xFF);
  }
  if (bands.size() > 1) {
    file.insert(file.end(), {0xFF, 0xDD, 0x00, 0x04});
    PutShort(file, interval);
  }
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const std::vector<std::uint8_t>& band = bands[i].file;
    const std::size_t from = i == 0 ? scan : ScanStart(band);
    if (from == 0 || band.size() < from + 2) return false;
    const std::size_t data = i == 0 ? from : from + 2 + (std::size_t(band[from + 2]) << 8 | band[from + 3]);
    if (i > 0) file.insert(file.end(), {0xFF, std::uint8_t(0xD0 + (i - 1) % 8)});
    file.insert(file.end(), band.begin() + long(data), band.end() - 2);  // without the end of image
  }
  file.insert(file.end(), {0xFF, 0xD9});
  return true;
}

}  // namespace

bool JpegWriterTakes(FIBITMAP* picture) {
  if (FreeImage_GetImageType(picture) != FIT_BITMAP) return false;
  if (FreeImage_GetBPP(picture) == 24) return true;
  if (FreeImage_GetBPP(picture) != 8 || FreeImage_GetColorsUsed(picture) != 256) return false;
  const RGBQUAD* palette = FreeImage_GetPalette(picture);
  for (unsigned i = 0; i < 256; ++i) {
    if (palette[i].rgbRed != i || palette[i].rgbGreen != i || palette[i].rgbBlue != i) return false;
  }
  return true;
}

bool CodeJpeg(FIBITMAP* picture, int quality, int threads, const std::vector<std::uint8_t>& markers,
              std::vector<std::uint8_t>& file, std::string& why) {
  const unsigned width = FreeImage_GetWidth(picture), height = FreeImage_GetHeight(picture);
  const unsigned blockSide = IsGrey(picture) ? 8 : 16;
  const unsigned blockRows = BlockRowsPerBand(width, blockSide), bandRows = blockRows * blockSide;
  std::vector<Band> bands((height + bandRows - 1) / bandRows);
  for (std::size_t i = 0; i < bands.size(); ++i) {
    bands[i].first = unsigned(i) * bandRows;
    bands[i].rows = std::min(bandRows, height - bands[i].first);
  }
  std::atomic<std::size_t> next{0};
  auto work = [&]() {
    for (std::size_t i = next++; i < bands.size(); i = next++) Code(picture, quality, bands[i]);
  };
  std::vector<std::thread> helpers;
  const std::size_t helping = std::min(bands.size(), std::size_t(std::max(threads, 1))) - 1;
  try {
    for (std::size_t i = 0; i < helping; ++i) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads: the bands are the same, only slower to code.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  for (const Band& band : bands) {
    if (band.file.empty()) {
      why = band.why;
      return false;
    }
  }
  const unsigned interval = blockRows * ((width + blockSide - 1) / blockSide);
  if (Join(bands, height, interval, markers, file)) return true;
  why = "the coded bands could not be joined";
  return false;
}
