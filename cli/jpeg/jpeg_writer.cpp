#include "jpeg/jpeg_writer.h"

#include "jpeg/jpeg_bands.h"
#include "tiff/page_rows.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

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
  std::string reason;  // why a band's rows could not be made
};

[[noreturn]] void GiveUp(j_common_ptr info) {
  Coder& coder = *static_cast<Coder*>(info->client_data);
  (*info->err->format_message)(info, coder.message);
  std::longjmp(coder.jump, 1);
}

void Ignore(j_common_ptr) {}

// How a picture's rows become the coder's samples.
enum class Samples {
  kColour,           // 24 bits as they are
  kGrey,             // 8-bit grey ramp: the indices are the levels
  kGreyByPalette,    // 8-bit inverted ramp: each index's level
  kColourByPalette,  // any other palette: each index's colour
};

Samples SamplesOf(FIBITMAP* picture) {
  if (FreeImage_GetBPP(picture) == 24) return Samples::kColour;
  const FREE_IMAGE_COLOR_TYPE type = FreeImage_GetColorType(picture);
  if (type == FIC_MINISBLACK) return Samples::kGrey;
  return type == FIC_MINISWHITE ? Samples::kGreyByPalette : Samples::kColourByPalette;
}

bool IsGrey(Samples samples) { return samples == Samples::kGrey || samples == Samples::kGreyByPalette; }

// `row` of `width` pixels as the coder takes it: itself, or looked up in
// `palette` into `looked`.
JSAMPROW SamplesFor(const BYTE* row, unsigned width, Samples samples, const RGBQUAD* palette,
                    std::vector<JSAMPLE>& looked) {
  if (samples == Samples::kColour || samples == Samples::kGrey) return const_cast<BYTE*>(row);
  for (unsigned x = 0; x < width; ++x) {
    const RGBQUAD& entry = palette[row[x]];
    if (samples == Samples::kGreyByPalette) {
      looked[x] = entry.rgbRed;
      continue;
    }
    looked[3 * x + FI_RGBA_RED] = entry.rgbRed;
    looked[3 * x + FI_RGBA_GREEN] = entry.rgbGreen;
    looked[3 * x + FI_RGBA_BLUE] = entry.rgbBlue;
  }
  return looked.data();
}

// Codes `band` of the page whose rows `rows` gives into memory that
// libjpeg allocates (`*bytes`, freed by the caller either way).
bool CodeRows(Coder& coder, const OutputPage& page, PageRows& rows, std::vector<JSAMPLE>& looked, int quality,
              const Band& band, unsigned char** bytes, unsigned long* size) {
  if (setjmp(coder.jump)) return false;
  jpeg_compress_struct& info = coder.info;
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, bytes, size);
  const Samples samples = SamplesOf(page.picture);
  const RGBQUAD* palette = FreeImage_GetPalette(page.picture);
  const bool grey = IsGrey(samples);
  info.image_width = page.Width();
  info.image_height = band.rows;
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : FI_RGBA_RED == 2 ? JCS_EXT_BGR : JCS_EXT_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  info.dct_method = JDCT_ISLOW;
  info.write_JFIF_header = FALSE;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < band.rows) {
    const BYTE* row = rows.Row(band.first + info.next_scanline, coder.reason);
    if (!row) return false;
    JSAMPROW taken = SamplesFor(row, info.image_width, samples, palette, looked);
    jpeg_write_scanlines(&info, &taken, 1);
  }
  jpeg_finish_compress(&info);
  return true;
}

void Code(const OutputPage& page, unsigned bandRows, int quality, Band& band) {
  Coder coder;
  PageRows rows(page, bandRows);
  std::vector<JSAMPLE> looked(std::size_t(page.Width()) * 3);
  coder.info.err = jpeg_std_error(&coder.errors);
  coder.errors.error_exit = GiveUp;
  coder.errors.output_message = Ignore;
  coder.info.client_data = &coder;
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  if (CodeRows(coder, page, rows, looked, quality, band, &bytes, &size)) {
    band.file.assign(bytes, bytes + size);
  } else {
    band.why = coder.reason.empty() ? coder.message : coder.reason;
  }
  jpeg_destroy_compress(&coder.info);
  std::free(bytes);
}

}  // namespace

bool CodeJpeg(const OutputPage& page, int quality, int threads, const std::vector<std::uint8_t>& markers,
              std::vector<std::uint8_t>& file, std::string& why) {
  const unsigned width = page.Width(), height = page.Height();
  const unsigned blockSide = IsGrey(SamplesOf(page.picture)) ? 8 : 16;
  const unsigned perRow = (width + blockSide - 1) / blockSide;
  const unsigned blockRows = BlockRowsPerBand(perRow), bandRows = blockRows * blockSide;
  std::vector<Band> bands((height + bandRows - 1) / bandRows);
  for (std::size_t i = 0; i < bands.size(); ++i) {
    bands[i].first = unsigned(i) * bandRows;
    bands[i].rows = std::min(bandRows, height - bands[i].first);
  }
  CodeBands(bands.size(), threads, [&](std::size_t i) { Code(page, bandRows, quality, bands[i]); });
  for (const Band& band : bands) {
    if (band.file.empty()) {
      why = band.why;
      return false;
    }
  }
  std::vector<std::vector<std::uint8_t>> files;
  for (Band& band : bands) files.push_back(std::move(band.file));
  if (JoinBands(files, height, blockRows * perRow, markers, file)) return true;
  why = "the coded bands could not be joined";
  return false;
}
