/*
 * Writes a picture as a PNG, with libpng framing the chunks but not compressing the image data.
 * WritePng checks the layout, makes WriteData libpng's output, and sends what precedes the pixels
 * through WriteHeader. DeflateRows then feeds ImageData, which cuts the stream into IDAT chunks,
 * and an IEND chunk closes the file. The libpng calls that write sit in functions with their own
 * setjmp, on the calling thread, so an error there comes back as false.
 */
#include "png/png_writer.h"

#include "png/png_layout.h"
#include "png/png_stream.h"

#include "image/raw_exif.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

struct Output {
  FreeImageIO* io;
  fi_handle handle;
  bool failed = false;
};

void WriteData(png_structp png, png_bytep data, size_t size) {
  Output* output = static_cast<Output*>(png_get_io_ptr(png));
  if (output->io->write_proc(data, 1, unsigned(size), output->handle) != size) {
    // Set before png_error, which does not return; WritePng reads it later to tell a failed output
    // from an error of libpng's own.
    output->failed = true;
    png_error(png, "the output could not be written");
  }
}

// Passed although it does nothing: given a null flush function, libpng falls back on its own,
// which treats the I/O pointer as a FILE*.
void FlushData(png_structp) {}

// libpng's errors end the write by the jump back to the call that set
// it; its warnings are dropped.
void Warning(png_structp, png_const_charp) {}

// The text chunks: the comments as tEXt, the XMP packet as iTXt. The
// strings stay the picture's, alive while it is.
std::vector<png_text> TextsOf(FIBITMAP* picture) {
  std::vector<png_text> texts;
  FITAG* tag = nullptr;
  FIMETADATA* search = FreeImage_FindFirstMetadata(FIMD_COMMENTS, picture, &tag);
  if (search) {
    do {
      // In a do-while loop continue goes to the condition, so a skipped tag still moves the search
      // on.
      if (FreeImage_GetTagType(tag) != FIDT_ASCII || !FreeImage_GetTagKey(tag)) continue;
      png_text text{};
      text.compression = PNG_TEXT_COMPRESSION_NONE;
      text.key = const_cast<char*>(FreeImage_GetTagKey(tag));
      text.text = static_cast<char*>(const_cast<void*>(FreeImage_GetTagValue(tag)));
      text.text_length = std::strlen(text.text);
      texts.push_back(text);
    } while (FreeImage_FindNextMetadata(search, &tag));
    FreeImage_FindCloseMetadata(search);
  }
  FITAG* xmp = nullptr;
  if (FreeImage_GetMetadata(FIMD_XMP, picture, "XMLPacket", &xmp) && FreeImage_GetTagLength(xmp) > 0) {
    png_text text{};
    text.compression = PNG_ITXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("XML:com.adobe.xmp");
    text.text = static_cast<char*>(const_cast<void*>(FreeImage_GetTagValue(xmp)));
    text.itxt_length = strnlen(text.text, FreeImage_GetTagLength(xmp));
    text.lang = const_cast<char*>("");
    text.lang_key = const_cast<char*>("");
    texts.push_back(text);
  }
  return texts;
}

void SetPalette(png_structp png, png_infop info, FIBITMAP* picture, const PngLayout& layout) {
  const RGBQUAD* palette = FreeImage_GetPalette(picture);
  // libpng refuses a palette larger than the bit depth can index: at 4 bits, no more than 16
  // entries are passed.
  const int entries = std::min(int(FreeImage_GetColorsUsed(picture)), 1 << layout.bitDepth);
  png_color colours[256];
  for (int i = 0; i < entries; ++i) colours[i] = {palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue};
  png_set_PLTE(png, info, colours, entries);
  // The table may cover fewer entries than the palette; PNG takes the remaining ones as opaque.
  const int count = std::min(int(FreeImage_GetTransparencyCount(picture)), entries);
  if (count > 0) png_set_tRNS(png, info, FreeImage_GetTransparencyTable(picture), count, nullptr);
}

// Every chunk before the image data. Holds no object with a destructor:
// libpng's errors jump back here.
bool WriteHeader(png_structp png, png_infop info, FIBITMAP* picture, const PngLayout& layout,
                 const std::vector<png_text>& texts) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Has to follow png_set_IHDR, since libpng checks the palette against the colour type and bit
  // depth set there.
  if (layout.palette) SetPalette(png, info, picture, layout);
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(picture);
  if (profile && profile->size > 0 && profile->data) {
    png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, static_cast<png_const_bytep>(profile->data),
                 png_uint_32(profile->size));
  }
  const unsigned x = FreeImage_GetDotsPerMeterX(picture), y = FreeImage_GetDotsPerMeterY(picture);
  // The chunk holds both axes, so it is left out when either is zero. A picture of 300 dots per
  // inch has 11811 here.
  if (x > 0 && y > 0) png_set_pHYs(png, info, x, y, PNG_RESOLUTION_METER);
  if (!texts.empty()) png_set_text(png, info, texts.data(), int(texts.size()));
  std::size_t exifSize = 0;
  if (const unsigned char* exif = RawExifTiff(picture, exifSize))
    png_set_eXIf_1(png, info, png_uint_32(exifSize), const_cast<png_bytep>(exif));
  // The file is ended without png_write_end, so metadata must be set before this call to be
  // written at all.
  png_write_info(png, info);
  return true;
}

// One chunk written through libpng. No object with a destructor either.
bool WriteChunk(png_structp png, const char* name, const std::uint8_t* data, std::size_t size) {
  // The jump buffer set in WriteHeader is dead once that function has returned, so each chunk sets
  // its own.
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_chunk(png, reinterpret_cast<png_const_bytep>(name), data, size);
  return true;
}

// The image data: IDAT chunks of at most this many bytes, cut from the
// stream wherever a chunk fills.
const std::size_t kChunkBytes = std::size_t(1) << 20;

// Between calls to Add, held_ stays shorter than kChunkBytes. With 700000 bytes held, adding
// 500000 takes 348576 to fill a chunk, writes it and keeps 151424.
class ImageData {
 public:
  explicit ImageData(png_structp png) : png_(png) {}
  bool Add(const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
      const std::size_t take = std::min(size, kChunkBytes - held_.size());
      held_.insert(held_.end(), bytes, bytes + take);
      bytes += take;
      size -= take;
      if (held_.size() == kChunkBytes && !Flush()) return false;
    }
    return true;
  }
  bool Flush() {
    // With nothing held no chunk is written, so a stream that ends exactly where a chunk fills
    // gets no empty IDAT.
    const bool good = held_.empty() || WriteChunk(png_, "IDAT", held_.data(), held_.size());
    held_.clear();
    return good;
  }

 private:
  png_structp png_;
  std::vector<std::uint8_t> held_;
};

struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWrite() { png_destroy_write_struct(&png, &info); }
};

}  // namespace

bool PngTakes(FIBITMAP* picture, std::string& reason) {
  PngLayout layout;
  return PngLayoutOf(picture, layout, reason);
}

bool WritePng(FIBITMAP* picture, int threads, FreeImageIO* io, fi_handle handle, std::string& reason,
              const std::function<void(double share)>& written) {
  PngLayout layout;
  if (!PngLayoutOf(picture, layout, reason)) return false;
  PngWrite write;
  write.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, Warning);
  if (write.png) write.info = png_create_info_struct(write.png);
  if (!write.info) {
    reason = "there is not enough memory to write the PNG";
    return false;
  }
  Output output{io, handle};
  png_set_write_fn(write.png, &output, WriteData, FlushData);
  // Built here because a jump inside WriteHeader would skip the destructor of a vector made there.
  const std::vector<png_text> texts = TextsOf(picture);
  if (!WriteHeader(write.png, write.info, picture, layout, texts)) {
    if (!output.failed) reason = "libpng could not write the PNG's header";
    return false;
  }
  ImageData data(write.png);
  const auto add = [&](const std::uint8_t* bytes, std::size_t size) { return data.Add(bytes, size); };
  // Flush writes the tail of the stream, checksum included, so it must come between the last rows
  // and IEND; the first failure skips the rest.
  if (!DeflateRows(picture, layout, threads, add, written, reason) || !data.Flush() ||
      !WriteChunk(write.png, "IEND", nullptr, 0)) {
    if (output.failed) reason.clear();
    return false;
  }
  return true;
}
