/*
 * Builds a JP2 file in memory and writes it only once coding has succeeded. Coded settles the
 * layout, encodes the samples into `file`, then has the boxes that go before the codestream made
 * in `front` from the picture's metadata. WriteJp2 sends `front`, then `file` from the codestream
 * on. The two questions a caller can ask beforehand rest on the same Jp2LayoutOf as the coding.
 */
#include "jp2/jp2_writer.h"

#include "jp2/jp2_boxes.h"
#include "jp2/jp2_encoder.h"
#include "jp2/jp2_samples.h"

#include "image/raw_exif.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The raw EXIF block as the EXIF box holds it; empty when there is none.
std::vector<std::uint8_t> ExifOf(FIBITMAP* picture) {
  std::size_t size = 0;
  const unsigned char* block = RawExifTiff(picture, size);
  if (!block) return {};
  return {block, block + size};
}

Jp2Description DescriptionOf(FIBITMAP* picture, const Jp2Layout& layout) {
  Jp2Description description;
  description.alpha = layout.components == 4;
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(picture);
  if (profile && profile->data && profile->size > 0) {
    const auto* bytes = static_cast<const std::uint8_t*>(profile->data);
    description.profile.assign(bytes, bytes + profile->size);
  }
  description.dotsPerMetreX = FreeImage_GetDotsPerMeterX(picture);
  description.dotsPerMetreY = FreeImage_GetDotsPerMeterY(picture);
  FITAG* xmp = nullptr;
  if (FreeImage_GetMetadata(FIMD_XMP, picture, "XMLPacket", &xmp) && xmp && FreeImage_GetTagValue(xmp)) {
    const char* packet = static_cast<const char*>(FreeImage_GetTagValue(xmp));
    // The packet ends at its first zero byte or at the tag's length, whichever comes first: 10
    // bytes with a zero at index 7 give 7.
    description.xmp.assign(packet, strnlen(packet, FreeImage_GetTagLength(xmp)));
  }
  description.exif = ExifOf(picture);
  return description;
}

// Writes `size` bytes through `io`, in pieces its callback can count.
bool WriteAll(const std::uint8_t* bytes, std::size_t size, FreeImageIO* io, fi_handle handle) {
  // The callback counts in unsigned int, which `size` may pass: 2.5 GiB goes out as 1, 1 and 0.5
  // GiB. An empty block succeeds without a call.
  const std::size_t piece = std::size_t(1) << 30;
  for (std::size_t at = 0; at < size; at += piece) {
    const unsigned count = unsigned(std::min(piece, size - at));
    if (io->write_proc(const_cast<std::uint8_t*>(bytes + at), 1, count, handle) != count) return false;
  }
  return true;
}

const char kNoMemory[] = "there is not enough memory to write the JPEG 2000 file";

bool Coded(FIBITMAP* picture, int ratio, int threads, std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& front,
           std::size_t& codestream, std::string& reason) {
  Jp2Layout layout;
  if (!Jp2LayoutOf(picture, layout, reason)) return false;
  const Jp2Image image = Jp2ImageOf(picture, layout);
  if (!image) {
    reason = kNoMemory;
    return false;
  }
  // The order matters: the front boxes are made from the finished `file`, and that step also gives
  // `codestream`.
  return EncodeJp2(image.get(), ratio, threads, file, reason) &&
         Jp2FrontBoxes(file, DescriptionOf(picture, layout), front, codestream, reason);
}

}  // namespace

bool Jp2TakesProfile(FIBITMAP* picture) {
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(picture);
  if (!profile || profile->size == 0 || !profile->data) return true;
  const auto* bytes = static_cast<const std::uint8_t*>(profile->data);
  const std::size_t size = profile->size;
  const std::uint32_t stated =
      std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
  Jp2Layout layout;
  std::string reason;
  if (size < 132 || stated != size || std::memcmp(bytes + 36, "acsp", 4) != 0 ||
      !Jp2LayoutOf(picture, layout, reason)) {
    return false;
  }
  // ICC signatures have four characters, hence the space after RGB. A picture with alpha (4
  // components) needs an RGB profile too.
  return std::memcmp(bytes + 16, layout.components == 1 ? "GRAY" : "RGB ", 4) == 0;
}

bool Jp2Takes(FIBITMAP* picture, std::string& reason) {
  Jp2Layout layout;
  return Jp2LayoutOf(picture, layout, reason);
}

bool WriteJp2(FIBITMAP* picture, int ratio, int threads, FreeImageIO* io, fi_handle handle, std::string& reason) {
  std::vector<std::uint8_t> file, front;
  std::size_t codestream = 0;
  try {
    if (!Coded(picture, ratio, threads, file, front, codestream, reason)) return false;
  } catch (const std::bad_alloc&) {
    reason = kNoMemory;
    return false;
  }
  // With a `file` of 1000 bytes and a `codestream` of 85, the last 915 bytes follow `front`.
  if (WriteAll(front.data(), front.size(), io, handle) &&
      WriteAll(file.data() + codestream, file.size() - codestream, io, handle)) {
    return true;
  }
  // Empty means that the output failed, not the coding; part of the file may already be out.
  reason.clear();
  return false;
}
