#include "png/png_reader.h"

#include "png/png_chunk_check.h"
#include "png/png_read_layout.h"
#include "png/png_row_relay.h"

#include "image/picture_memory.h"
#include "tiff/library_header.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

namespace {

// The file's bytes as libpng reads them, and whether it had anything to
// say short of an error.
struct Source {
  PngBytes bytes;
  std::uint64_t at = 0;
  bool warned = false;
};

void ReadData(png_structp png, png_bytep out, size_t size) {
  Source* source = static_cast<Source*>(png_get_io_ptr(png));
  if (size > source->bytes.size - source->at) png_error(png, "the file ends early");
  std::memcpy(out, source->bytes.data + source->at, size);
  source->at += size;
}

void Warning(png_structp png, png_const_charp) { static_cast<Source*>(png_get_error_ptr(png))->warned = true; }

// libpng's errors jump back to the call that set the jump; it says
// nothing, as the library reads the file again and says what it says.
void Error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

struct PngRead {
  png_structp png = nullptr;
  png_infop info = nullptr, end = nullptr;
  ~PngRead() { png_destroy_read_struct(&png, &info, &end); }
};

// The functions that set a jump hold no object with a destructor.

// The header, and the transforms that make the library's rows. With
// `helped`, rows of 8-bit colour that are not interlaced keep red first,
// for the thread that puts them into the picture to swap.
bool ReadHeader(png_structp png, png_infop info, bool helped, PngReadLayout& layout) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  if (!SetPngReadLayout(png, info, helped && !interlaced, layout)) return false;
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

// Every row straight into the picture: interlaced ones through libpng's
// passes over all of `rows` (the picture's, from the top).
bool ReadRowsInto(png_structp png, png_bytepp rows, unsigned height, bool interlaced) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (interlaced) {
    png_read_image(png, rows);
  } else {
    for (unsigned y = 0; y < height; ++y) png_read_row(png, rows[y], nullptr);
  }
  return true;
}

bool ReadRowsRelayed(png_structp png, RowRelay& relay, std::size_t rowBytes, const Source& source,
                     const std::function<void(std::uint64_t)>& decoded) {
  if (setjmp(png_jmpbuf(png))) return false;
  unsigned count = 0;
  while (std::uint8_t* rows = relay.Next(count)) {
    for (unsigned i = 0; i < count; ++i) png_read_row(png, rows + i * rowBytes, nullptr);
    relay.Filled();
    if (decoded) decoded(source.at);
  }
  return true;
}

// The chunks after the image data, checked to the end of the file: none
// that libpng keeps, as the library's header holds none of them.
bool ReadEnd(png_structp png, png_infop end) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_end(png, end);
  return png_get_valid(png, end, ~png_uint_32(0)) == 0 && png_get_text(png, end, nullptr, nullptr) == 0;
}

Image Allocate(const PngReadLayout& layout, unsigned width, unsigned height) {
  const bool colour = layout.type == FIT_BITMAP && layout.bpp >= 24;
  return UntouchedPicture(layout.type, width, height, layout.bpp, colour ? FI_RGBA_RED_MASK : 0,
                          colour ? FI_RGBA_GREEN_MASK : 0, colour ? FI_RGBA_BLUE_MASK : 0);
}

Image ReadOnOneThread(png_structp png, const PngReadLayout& layout, unsigned width, unsigned height,
                      bool interlaced) {
  Image picture = Allocate(layout, width, height);
  if (!picture) return nullptr;
  std::vector<png_bytep> rows(height);
  for (unsigned y = 0; y < height; ++y) rows[y] = FreeImage_GetScanLine(picture.get(), int(height - 1 - y));
  if (!ReadRowsInto(png, rows.data(), height, interlaced)) return nullptr;
  return picture;
}

// Puts a row of red-first pixels of `step` bytes into the picture, blue
// first.
void PutSwapped(std::uint8_t* into, const std::uint8_t* row, std::size_t bytes, unsigned step) {
  for (std::size_t i = 0; i + step <= bytes; i += step) {
    into[i] = row[i + 2];
    into[i + 1] = row[i + 1];
    into[i + 2] = row[i];
    if (step == 4) into[i + 3] = row[i + 3];
  }
}

// Rows decoded here while helper threads make the picture and put them in.
Image ReadWithHelp(png_structp png, const PngReadLayout& layout, unsigned width, unsigned height,
                       std::size_t rowBytes, const Source& source,
                       const std::function<void(std::uint64_t)>& decoded) {
  const unsigned step = layout.bpp / 8;
  RowRelay::Put put = [rowBytes](std::uint8_t* into, const std::uint8_t* row) { std::memcpy(into, row, rowBytes); };
  if (layout.redFirst) put = [rowBytes, step](std::uint8_t* into, const std::uint8_t* row) {
    PutSwapped(into, row, rowBytes, step);
  };
  RowRelay relay([&] { return Allocate(layout, width, height); }, put, rowBytes, height);
  const bool read = ReadRowsRelayed(png, relay, rowBytes, source, decoded);
  Image picture = relay.Finish();
  return read ? std::move(picture) : nullptr;
}

Image Read(PngBytes bytes, FIBITMAP* header, int threads, const std::function<void(std::uint64_t)>& decoded) {
  if (!header || bytes.size < 8 || png_sig_cmp(bytes.data, 0, 8) != 0) return nullptr;
  Source source{bytes};
  PngRead read;
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, Error, Warning);
  if (read.png) read.info = png_create_info_struct(read.png);
  if (read.info) read.end = png_create_info_struct(read.png);
  if (!read.end) return nullptr;
  png_set_read_fn(read.png, &source, ReadData);
  // On a third thread, the checksums of the critical chunks (the image
  // data's among them) are checked beside the decoding instead of by it.
  const bool helped = threads > 1;
  std::unique_ptr<ChunkCheck> check;
  if (threads > 2) {
    check.reset(new ChunkCheck(bytes));
    png_set_crc_action(read.png, PNG_CRC_QUIET_USE, PNG_CRC_DEFAULT);
  }
  PngReadLayout layout;
  if (!ReadHeader(read.png, read.info, helped, layout) || source.warned) return nullptr;
  const unsigned width = png_get_image_width(read.png, read.info), height = png_get_image_height(read.png, read.info);
  const std::size_t rowBytes = png_get_rowbytes(read.png, read.info);
  if (FreeImage_GetImageType(header) != layout.type || FreeImage_GetBPP(header) != layout.bpp ||
      FreeImage_GetWidth(header) != width || FreeImage_GetHeight(header) != height ||
      rowBytes != (std::size_t(width) * layout.bpp + 7) / 8) {
    return nullptr;
  }
  const bool interlaced = png_get_interlace_type(read.png, read.info) != PNG_INTERLACE_NONE;
  Image picture = helped && !interlaced
                      ? ReadWithHelp(read.png, layout, width, height, rowBytes, source, decoded)
                      : ReadOnOneThread(read.png, layout, width, height, interlaced);
  if (!picture || !ReadEnd(read.png, read.end) || source.warned || (check && !check->Sound()) ||
      !TakeHeader(header, picture.get())) {
    return nullptr;
  }
  if (decoded) decoded(source.at);
  return picture;
}

}  // namespace

Image PngLibraryHeader(PngBytes bytes) {
  const Memory memory(FreeImage_OpenMemory(const_cast<BYTE*>(bytes.data), DWORD(bytes.size)));
  if (!memory || bytes.size != DWORD(bytes.size)) return nullptr;
  return Image(FreeImage_LoadFromMemory(FIF_PNG, memory.get(), FIF_LOAD_NOPIXELS));
}

Image ReadPng(PngBytes bytes, FIBITMAP* header, int threads, const std::function<void(std::uint64_t)>& decoded) {
  try {
    return Read(bytes, header, threads, decoded);
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::system_error&) {  // no thread could be started
    return nullptr;
  }
}
