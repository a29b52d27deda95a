/*
 * Runs OpenJPEG's compressor with its output going to a byte vector instead of a disk file.
 * EncodeJp2 sets the parameters, then hands the library Write, Seek and Skip, which share one
 * Written, and KeepError, which saves the message that ends up in the failure reason. The
 * callbacks turn a failed allocation into an error return, so that no exception passes through the
 * C library.
 */
#include "jp2/jp2_encoder.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The file as OpenJPEG writes it: at a position it may seek back to (the
// codestream box's length is written last).
struct Written {
  std::vector<std::uint8_t>& bytes;
  // May lie before the end of bytes after a seek back; Write then overwrites in place and the
  // vector keeps its length.
  std::size_t at = 0;
};

OPJ_SIZE_T Write(void* data, OPJ_SIZE_T size, void* user) {
  Written& out = *static_cast<Written*>(user);
  try {
    if (out.at + size > out.bytes.size()) out.bytes.resize(out.at + size);
  } catch (const std::bad_alloc&) {
    return OPJ_SIZE_T(-1);
  }
  std::memcpy(out.bytes.data() + out.at, data, size);
  out.at += size;
  return size;
}

// A position past the end (the codestream box's header is skipped, to be
// written last) makes the file that long.
OPJ_BOOL Seek(OPJ_OFF_T to, void* user) {
  Written& out = *static_cast<Written*>(user);
  if (to < 0) return OPJ_FALSE;
  try {
    if (OPJ_SIZE_T(to) > out.bytes.size()) out.bytes.resize(std::size_t(to));
  } catch (const std::bad_alloc&) {
    return OPJ_FALSE;
  }
  out.at = std::size_t(to);
  return OPJ_TRUE;
}

OPJ_OFF_T Skip(OPJ_OFF_T by, void* user) {
  Written& out = *static_cast<Written*>(user);
  const OPJ_OFF_T at = OPJ_OFF_T(out.at);
  // Moves relative to the current position, backwards too; Seek refuses a target before the start,
  // which is reported as -1.
  return Seek(at + by, user) ? by : -1;
}

// OpenJPEG's first error, kept; its warnings and notes are dropped.
void KeepError(const char* message, void* user) {
  std::string& error = *static_cast<std::string*>(user);
  if (!error.empty()) return;
  error = message;
  while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
}

void Drop(const char*, void*) {}

struct CodecRelease {
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamRelease {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};

}  // namespace

int Jp2Resolutions(unsigned side) {
  // For side 20 the shifts give 10, 5, 2, 1 and then 0, so the count stops at 5; side 32 still has
  // 1 after five halvings and reaches 6. Sides 0 and 1 give 1.
  int resolutions = 1;
  while (resolutions < 6 && side >> resolutions != 0) ++resolutions;
  return resolutions;
}

bool EncodeJp2(opj_image_t* image, int ratio, int threads, std::vector<std::uint8_t>& file, std::string& reason) {
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  parameters.tcp_rates[0] = float(ratio);
  // Makes the encoder allocate by the rate set in tcp_rates.
  parameters.cp_disto_alloc = 1;
  parameters.tcp_mct = image->numcomps == 3 ? 1 : 0;
  parameters.numresolution = Jp2Resolutions(std::min(image->x1 - image->x0, image->y1 - image->y0));
  // Declared before the codec so that it outlives it: the error handler holds its address.
  std::string error;
  const std::unique_ptr<opj_codec_t, CodecRelease> codec(opj_create_compress(OPJ_CODEC_JP2));
  if (!codec) {
    reason = "there is not enough memory to write the JPEG 2000 file";
    return false;
  }
  opj_set_error_handler(codec.get(), KeepError, &error);
  opj_set_warning_handler(codec.get(), Drop, nullptr);
  opj_set_info_handler(codec.get(), Drop, nullptr);
  Written out{file};
  // Position 0 must meet an empty vector, or the tail of longer earlier contents would stay behind
  // the new file.
  file.clear();
  const std::unique_ptr<opj_stream_t, StreamRelease> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
  bool coded = stream && opj_setup_encoder(codec.get(), &parameters, image);
  if (coded) {
    // Without thread support the blocks are coded on the calling thread.
    opj_codec_set_threads(codec.get(), threads > 1 ? threads : 0);
    opj_stream_set_user_data(stream.get(), &out, nullptr);
    opj_stream_set_write_function(stream.get(), Write);
    opj_stream_set_seek_function(stream.get(), Seek);
    opj_stream_set_skip_function(stream.get(), Skip);
    // The three calls must run in this order, and the first failure skips the rest; the file may
    // then hold a partial result.
    coded = opj_start_compress(codec.get(), image, stream.get()) && opj_encode(codec.get(), stream.get()) &&
            opj_end_compress(codec.get(), stream.get());
  }
  if (coded) return true;
  // The error is empty when no message came, as when the stream could not be created.
  reason = "OpenJPEG could not code the picture" + (error.empty() ? std::string() : ": " + error);
  return false;
}
