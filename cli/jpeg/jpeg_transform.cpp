#include "jpeg/jpeg_transform.h"

#include "jpeg/jpeg_bands.h"
#include "jpeg/jpeg_markers.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include <jpeglib.h>

namespace {

// Each move as the matrix it applies to a pixel's place (x to the right,
// y down, from the centre): {a, b, c, d} takes (x, y) to (a x + b y,
// c x + d y). Index: the move's number.
struct Matrix {
  int a, b, c, d;
  bool operator==(const Matrix& o) const { return a == o.a && b == o.b && c == o.c && d == o.d; }
};
const Matrix kMoves[9] = {
    {0, 0, 0, 0}, {1, 0, 0, 1},  {-1, 0, 0, 1},  {-1, 0, 0, -1}, {1, 0, 0, -1},
    {0, 1, 1, 0}, {0, -1, 1, 0}, {0, -1, -1, 0}, {0, 1, -1, 0},
};

// `second` after `first`.
Matrix Then(const Matrix& first, const Matrix& second) {
  return {second.a * first.a + second.b * first.c, second.a * first.b + second.b * first.d,
          second.c * first.a + second.d * first.c, second.c * first.b + second.d * first.d};
}

// A move as a transpose or none, then mirrors of the transposed picture.
struct Steps {
  bool transpose, mirrorX, mirrorY;
};

Steps StepsOf(JpegMove move) {
  const Matrix& m = kMoves[move];
  if (m.b != 0) return {true, m.b < 0, m.c < 0};
  return {false, m.a < 0, m.d < 0};
}

// libjpeg's state, with the way back out of it: error_exit jumps to the
// call that asked, which returns false.
struct Codec {
  jpeg_error_mgr errors{};
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = "";
  bool warned = false;
};

[[noreturn]] void GiveUp(j_common_ptr info) {
  Codec& codec = *static_cast<Codec*>(info->client_data);
  (*info->err->format_message)(info, codec.message);
  std::longjmp(codec.jump, 1);
}

void NoteWarning(j_common_ptr info, int level) {
  if (level < 0) static_cast<Codec*>(info->client_data)->warned = true;
}

void Prepare(Codec& codec, j_common_ptr info) {
  info->err = jpeg_std_error(&codec.errors);
  codec.errors.error_exit = GiveUp;
  codec.errors.emit_message = NoteWarning;
  info->client_data = &codec;
}

// The source's coefficients, read whole, with each block row of each
// component found once so that the bands' threads only read them.
struct Source {
  Codec codec;
  jpeg_decompress_struct info{};
  std::vector<std::vector<JBLOCKROW>> rows;  // by component, then block row
  ~Source() { jpeg_destroy_decompress(&info); }
};

bool ReadCoefficients(Source& source, const std::vector<std::uint8_t>& file) {
  if (setjmp(source.codec.jump)) return false;
  jpeg_decompress_struct& info = source.info;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  if (info.arith_code) {
    std::snprintf(source.codec.message, sizeof source.codec.message, "arithmetic coding");
    return false;
  }
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&info);
  source.rows.resize(std::size_t(info.num_components));
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    for (JDIMENSION row = 0; row < component.height_in_blocks; ++row) {
      source.rows[c].push_back(
          (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), coefficients[c], row, 1, FALSE)[0]);
    }
  }
  return true;
}

// The result's geometry: its size, each component's sampling and blocks.
struct Target {
  Steps steps;
  unsigned width, height, mcuWidth, mcuHeight;
  int h[MAX_COMPONENTS], v[MAX_COMPONENTS];
  unsigned blocksWide[MAX_COMPONENTS], blocksHigh[MAX_COMPONENTS];
  unsigned mcusPerRow, rowsPerBand;  // rowsPerBand in MCU rows
};

Target TargetOf(const jpeg_decompress_struct& info, Steps steps) {
  Target target{};
  target.steps = steps;
  target.width = steps.transpose ? info.image_height : info.image_width;
  target.height = steps.transpose ? info.image_width : info.image_height;
  int maxH = 1, maxV = 1;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    target.h[c] = steps.transpose ? component.v_samp_factor : component.h_samp_factor;
    target.v[c] = steps.transpose ? component.h_samp_factor : component.v_samp_factor;
    target.blocksWide[c] = steps.transpose ? component.height_in_blocks : component.width_in_blocks;
    target.blocksHigh[c] = steps.transpose ? component.width_in_blocks : component.height_in_blocks;
    maxH = std::max(maxH, target.h[c]);
    maxV = std::max(maxV, target.v[c]);
  }
  // One component is coded block by block: its MCU is one block.
  const bool single = info.num_components == 1;
  target.mcuWidth = single ? DCTSIZE : unsigned(maxH) * DCTSIZE;
  target.mcuHeight = single ? unsigned(target.v[0]) * DCTSIZE : unsigned(maxV) * DCTSIZE;
  const unsigned mcusAcross = (target.width + target.mcuWidth - 1) / target.mcuWidth;
  target.mcusPerRow = single ? target.blocksWide[0] * unsigned(target.v[0]) : mcusAcross;
  target.rowsPerBand = BlockRowsPerBand(target.mcusPerRow);
  return target;
}

// Whether the move mirrors only sides that are whole MCUs of the result.
bool IsPerfect(const Target& target, const jpeg_decompress_struct& info) {
  unsigned maxH = 1, maxV = 1;
  for (int c = 0; c < info.num_components; ++c) {
    maxH = std::max(maxH, unsigned(target.h[c]));
    maxV = std::max(maxV, unsigned(target.v[c]));
  }
  return (!target.steps.mirrorX || target.width % (maxH * DCTSIZE) == 0) &&
         (!target.steps.mirrorY || target.height % (maxV * DCTSIZE) == 0);
}

// `from` moved into `to`: transposed, then odd horizontal frequencies
// negated for a mirror left to right, odd vertical ones for top to bottom.
void MoveBlock(const JCOEF* from, JCOEF* to, const Steps& steps) {
  for (int row = 0; row < DCTSIZE; ++row) {
    for (int column = 0; column < DCTSIZE; ++column) {
      const JCOEF value = steps.transpose ? from[column * DCTSIZE + row] : from[row * DCTSIZE + column];
      const bool negate = (steps.mirrorX && (column & 1)) != (steps.mirrorY && (row & 1));
      to[row * DCTSIZE + column] = negate ? JCOEF(-value) : value;
    }
  }
}

// A transposed block's coefficients are quantized by the transposed table.
void TransposeTables(jpeg_compress_struct& info) {
  for (JQUANT_TBL* table : info.quant_tbl_ptrs) {
    if (!table) continue;
    for (int row = 0; row < DCTSIZE; ++row) {
      for (int column = row + 1; column < DCTSIZE; ++column) {
        std::swap(table->quantval[row * DCTSIZE + column], table->quantval[column * DCTSIZE + row]);
      }
    }
  }
}

// The source block that lands at (x, y) of component `c` of the result.
const JCOEF* SourceBlock(const Source& source, const Target& target, int c, unsigned x, unsigned y) {
  if (target.steps.mirrorX) x = target.blocksWide[c] - 1 - x;
  if (target.steps.mirrorY) y = target.blocksHigh[c] - 1 - y;
  return target.steps.transpose ? source.rows[c][x][y] : source.rows[c][y][x];
}

// Band `band` of the result: its rows coded as a JPEG of their own into
// `bytes` (libjpeg's memory, freed by the caller).
bool CodeBand(Codec& codec, jpeg_compress_struct& info, const Source& source, const Target& target, unsigned band,
              unsigned char** bytes, unsigned long* size) {
  if (setjmp(codec.jump)) return false;
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, bytes, size);
  // It only reads the source, which every band shares.
  jpeg_copy_critical_parameters(const_cast<j_decompress_ptr>(&source.info), &info);
  const unsigned firstRow = band * target.rowsPerBand * target.mcuHeight;
  info.image_width = target.width;
  info.image_height = std::min(target.rowsPerBand * target.mcuHeight, target.height - firstRow);
  info.write_JFIF_header = FALSE;
  info.write_Adobe_marker = FALSE;
  if (target.steps.transpose) TransposeTables(info);
  jvirt_barray_ptr arrays[MAX_COMPONENTS];
  unsigned firstBlock[MAX_COMPONENTS], blocks[MAX_COMPONENTS];
  const unsigned scale = target.mcuHeight / DCTSIZE;  // the largest vertical sampling
  for (int c = 0; c < info.num_components; ++c) {
    info.comp_info[c].h_samp_factor = target.h[c];
    info.comp_info[c].v_samp_factor = target.v[c];
    const unsigned v = unsigned(target.v[c]);
    firstBlock[c] = firstRow / DCTSIZE * v / scale;
    blocks[c] = std::min(target.blocksHigh[c] - firstBlock[c],
                         (info.image_height * v + scale * DCTSIZE - 1) / (scale * DCTSIZE));
    const unsigned h = unsigned(target.h[c]);
    arrays[c] =
        (*info.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, TRUE,
                                         (target.blocksWide[c] + h - 1) / h * h, (blocks[c] + v - 1) / v * v, v);
  }
  jpeg_write_coefficients(&info, arrays);
  for (int c = 0; c < info.num_components; ++c) {
    for (unsigned y = 0; y < blocks[c]; ++y) {
      JBLOCKROW row = (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), arrays[c], y, 1, TRUE)[0];
      for (unsigned x = 0; x < target.blocksWide[c]; ++x) {
        MoveBlock(SourceBlock(source, target, c, x, firstBlock[c] + y), row[x], target.steps);
      }
    }
  }
  jpeg_finish_compress(&info);
  return true;
}

// Band `band` coded into `file`; empty, with `why` set, on failure.
void Code(const Source& source, const Target& target, unsigned band, std::vector<std::uint8_t>& file,
          std::string& why) {
  Codec codec;
  jpeg_compress_struct info{};
  Prepare(codec, reinterpret_cast<j_common_ptr>(&info));
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  if (CodeBand(codec, info, source, target, band, &bytes, &size)) file.assign(bytes, bytes + size);
  else why = codec.message;
  jpeg_destroy_compress(&info);
  std::free(bytes);
}

// Every APPn and comment segment of `file`, whole, in order.
std::vector<std::uint8_t> MarkersOf(const std::vector<std::uint8_t>& file) {
  std::vector<std::uint8_t> markers;
  for (const JpegSegment& segment : HeaderSegments(file.data(), file.size())) {
    if ((segment.marker >= 0xE0 && segment.marker <= 0xEF) || segment.marker == 0xFE) {
      markers.insert(markers.end(), file.begin() + long(segment.start),
                     file.begin() + long(segment.start + segment.length));
    }
  }
  return markers;
}

}  // namespace

JpegMove WholeMove(int orientation, int quarterTurns) {
  Matrix whole = kMoves[orientation >= 1 && orientation <= 8 ? orientation : 1];
  const int turns = ((quarterTurns % 4) + 4) % 4;
  for (int i = 0; i < turns; ++i) whole = Then(whole, kMoves[8]);
  for (JpegMove move = 1; move <= 8; ++move) {
    if (kMoves[move] == whole) return move;
  }
  return 1;
}

bool MovesOnItsSide(JpegMove move) { return move >= 5 && move <= 8; }

bool MoveLosslessly(const std::vector<std::uint8_t>& file, JpegMove move, int threads, std::vector<std::uint8_t>& moved,
                    std::string& why) {
  const std::unique_ptr<Source> source(new Source);
  Prepare(source->codec, reinterpret_cast<j_common_ptr>(&source->info));
  if (!ReadCoefficients(*source, file) || source->codec.warned) {
    why = source->codec.warned ? "the file is damaged" : source->codec.message;
    return false;
  }
  const Target target = TargetOf(source->info, StepsOf(move));
  if (!IsPerfect(target, source->info)) {
    why = "the move is not perfect for the picture's size";
    return false;
  }
  const unsigned bandRows = target.rowsPerBand * target.mcuHeight;
  std::vector<std::vector<std::uint8_t>> bands((target.height + bandRows - 1) / bandRows);
  std::vector<std::string> failures(bands.size());
  CodeBands(bands.size(), threads,
            [&](std::size_t band) { Code(*source, target, unsigned(band), bands[band], failures[band]); });
  for (std::size_t band = 0; band < bands.size(); ++band) {
    if (bands[band].empty()) {
      why = failures[band];
      return false;
    }
  }
  if (JoinBands(bands, target.height, target.rowsPerBand * target.mcusPerRow, MarkersOf(file), moved)) return true;
  why = "the coded bands could not be joined";
  return false;
}
