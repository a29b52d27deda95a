/*
 * Decodes a JPEG through libjpeg, turning the library's fatal errors into false and a message. The
 * constructor installs the handlers and reads the header at once; ReadHeader then reports the
 * outcome and records the colours, which Decode needs to choose its output format. The callbacks
 * reach the shared State through libjpeg's client_data. They leave by longjmp to whichever of
 * ReadHeaderOf and DecodeInto is running.
 */
#include "jpeg/jpeg_decoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

// libjpeg's state, and the way back out of it when it gives up: its
// error_exit jumps to the call that asked it, which returns false. The
// functions that set the jump hold nothing that needs destroying.
struct JpegDecoder::State {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  // Valid only while the function that set it is still running, so each function that calls the
  // codec sets it anew first.
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = "";
  std::vector<std::string> warnings;
  bool headerRead = false;
  JpegColours colours = JpegColours::kOther;
};

namespace {

JpegDecoder::State& StateOf(j_common_ptr info) { return *static_cast<JpegDecoder::State*>(info->client_data); }

[[noreturn]] void GiveUp(j_common_ptr info) {
  JpegDecoder::State& state = StateOf(info);
  (*info->err->format_message)(info, state.message);
  std::longjmp(state.jump, 1);
}

void NoteWarning(j_common_ptr info) {
  char message[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, message);
  StateOf(info).warnings.emplace_back(message);
}

void CountScans(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  // Scan 500 still passes; scan 501 ends the decoding by the same jump as a codec error.
  if (decompress->input_scan_number <= JpegDecoder::kMostScans) return;
  JpegDecoder::State& state = StateOf(info);
  std::snprintf(state.message, sizeof state.message, "more than %d scans", JpegDecoder::kMostScans);
  std::longjmp(state.jump, 1);
}

// Rows are handed to the codec this many at a time.
const unsigned kRowsPerRead = 16;

bool ReadHeaderOf(JpegDecoder::State& state, const std::uint8_t* file, std::size_t size) {
  if (setjmp(state.jump)) return false;
  // Creation can itself fail through error_exit, so it comes after setjmp. It also clears the
  // structure except for `err` and `client_data`, so `progress` is set only afterwards.
  jpeg_create_decompress(&state.info);
  state.info.progress = &state.progress;
  jpeg_mem_src(&state.info, file, static_cast<unsigned long>(size));
  jpeg_read_header(&state.info, TRUE);
  return true;
}

bool DecodeInto(JpegDecoder::State& state, FIBITMAP* picture) {
  if (setjmp(state.jump)) return false;
  jpeg_decompress_struct& info = state.info;
  const bool grey = state.colours == JpegColours::kGrey;
  // The bitmap's own sample order: BGR on a little-endian machine.
  info.out_color_space = grey ? JCS_GRAYSCALE : FI_RGBA_RED == 2 ? JCS_EXT_BGR : JCS_EXT_RGB;
  // These choices go between reading the header, which sets the defaults, and
  // jpeg_start_decompress, which acts on them.
  info.dct_method = JDCT_ISLOW;
  info.do_fancy_upsampling = TRUE;
  jpeg_start_decompress(&info);
  const unsigned height = FreeImage_GetHeight(picture);
  // The codec writes whole rows straight into the bitmap, so a wider row or more samples would run
  // past its memory. Colour must match as 3 * 8 = 24 bits.
  if (info.output_width != FreeImage_GetWidth(picture) || info.output_height != height ||
      info.output_components * 8 != int(FreeImage_GetBPP(picture))) {
    std::snprintf(state.message, sizeof state.message, "the decoded picture is not of the size its header declares");
    return false;
  }
  JSAMPROW rows[kRowsPerRead];
  while (info.output_scanline < height) {
    const unsigned first = info.output_scanline, count = std::min(kRowsPerRead, height - first);
    for (unsigned i = 0; i < count; ++i) rows[i] = FreeImage_GetScanLine(picture, int(height - 1 - (first + i)));
    // Fewer rows than asked are fine, as the loop goes on from output_scanline; none at all would
    // make it run for ever.
    if (jpeg_read_scanlines(&info, rows, count) == 0) {
      std::snprintf(state.message, sizeof state.message, "the decoder stopped before the last row");
      return false;
    }
  }
  jpeg_finish_decompress(&info);
  return true;
}

JpegColours ColoursOf(const jpeg_decompress_struct& info) {
  if (info.jpeg_color_space == JCS_GRAYSCALE && info.num_components == 1) return JpegColours::kGrey;
  if ((info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB) && info.num_components == 3) {
    return JpegColours::kColour;
  }
  return JpegColours::kOther;
}

}  // namespace

JpegDecoder::JpegDecoder(const std::uint8_t* file, std::size_t size) : state_(new State) {
  State& state = *state_;
  state.info.err = jpeg_std_error(&state.errors);
  // Set before the first codec call, since libjpeg's own error_exit ends the process.
  state.errors.error_exit = GiveUp;
  state.errors.output_message = NoteWarning;
  state.progress.progress_monitor = CountScans;
  state.info.client_data = &state;
  state.headerRead = ReadHeaderOf(state, file, size);
}

// A decompressor whose creation failed has no memory manager, and
// destroying it does nothing.
JpegDecoder::~JpegDecoder() { jpeg_destroy_decompress(&state_->info); }

bool JpegDecoder::ReadHeader(JpegHeader& header, std::string& error) {
  if (!state_->headerRead) {
    error = state_->message;
    return false;
  }
  header.width = state_->info.image_width;
  header.height = state_->info.image_height;
  header.colours = state_->colours = ColoursOf(state_->info);
  return true;
}

bool JpegDecoder::Decode(FIBITMAP* picture, std::string& error) {
  // `colours` stays kOther until ReadHeader has run, so calling Decode first fails with "not grey
  // or colour" even for a good file.
  if (!state_->headerRead || state_->colours == JpegColours::kOther || !DecodeInto(*state_, picture)) {
    error = state_->headerRead && state_->colours == JpegColours::kOther ? "not grey or colour" : state_->message;
    return false;
  }
  return true;
}

const std::vector<std::string>& JpegDecoder::Warnings() const { return state_->warnings; }
