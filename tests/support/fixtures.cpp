/*
 * Builds small FreeImage pictures with known or repeatable bytes, reads pixels, palettes and tags
 * back as plain numbers and strings, and works out where a turned picture's pixels come from.
 * Pictures are returned in an owning Image, while the readers borrow a FIBITMAP* from the caller.
 * Pixels are reached through scanlines, which FreeImage counts from the bottom of the displayed
 * picture; StoredFor counts from the top instead. Other helpers fetch reference results from the
 * image library, djpeg or a shell command.
 */
#include "support/fixtures.h"

#include "image/image_tag.h"

#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace fixtures {
namespace {

// The tests read TIFF files too: keep the TIFF codec's complaints about
// unknown tags out of their output.
const bool kQuietTiff = (TIFFSetErrorHandler(nullptr), TIFFSetWarningHandler(nullptr), true);

// Whole bytes only: a 24-bit row 5 wide has 15 bytes, giving 3, but a 1-bit row 16 wide has 2,
// giving 0. PixelAt and SetPixel therefore deal with 1-bit pictures first.
unsigned BytesPerPixel(FIBITMAP* image) { return FreeImage_GetLine(image) / FreeImage_GetWidth(image); }

BYTE* RowOf(FIBITMAP* image, int y) { return FreeImage_GetScanLine(image, y); }

}  // namespace

void SetGreyPalette(FIBITMAP* image, bool inverted) {
  RGBQUAD* palette = FreeImage_GetPalette(image);
  const int entries = FreeImage_GetBPP(image) == 1 ? 2 : 256;
  for (int i = 0; i < entries; ++i) {
    int level = entries == 2 ? i * 255 : i;
    if (inverted) level = 255 - level;
    palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(level);
  }
}

Image RandomImage(int width, int height, unsigned bpp, std::uint32_t seed, FREE_IMAGE_TYPE type) {
  Image image(FreeImage_AllocateT(type, width, height, bpp, 0, 0, 0));
  if (!image) return image;
  std::mt19937 random(seed);
  const unsigned pitch = FreeImage_GetPitch(image.get());
  for (int y = 0; y < height; ++y) {
    BYTE* row = RowOf(image.get(), y);
    // One draw a byte, low eight bits kept. The standard fixes mt19937's sequence, so a seed gives
    // the same bytes wherever size and pitch are the same. Floating-point pictures can get NaNs
    // this way.
    for (unsigned i = 0; i < pitch; ++i) row[i] = static_cast<BYTE>(random());
  }
  if (bpp == 1 || bpp == 8) SetGreyPalette(image.get(), false);
  return image;
}

Image Filled(int width, int height, unsigned bpp, BYTE fill) {
  Image image(FreeImage_Allocate(width, height, bpp, 0, 0, 0));
  std::memset(FreeImage_GetBits(image.get()), fill, std::size_t(FreeImage_GetPitch(image.get())) * height);
  return image;
}

Image Row8(const std::vector<int>& values) {
  Image image(FreeImage_Allocate(static_cast<int>(values.size()), 1, 8, 0, 0, 0));
  for (std::size_t x = 0; x < values.size(); ++x) RowOf(image.get(), 0)[x] = static_cast<BYTE>(values[x]);
  return image;
}

Image Column8(const std::vector<int>& values) {
  Image image(FreeImage_Allocate(1, static_cast<int>(values.size()), 8, 0, 0, 0));
  for (std::size_t y = 0; y < values.size(); ++y)
    RowOf(image.get(), static_cast<int>(y))[0] = static_cast<BYTE>(values[y]);
  return image;
}

std::uint32_t PixelAt(FIBITMAP* image, int x, int y) {
  const BYTE* row = RowOf(image, y);
  // The leftmost pixel is the top bit of its byte: x = 10 is in byte 1, shifted right by 5.
  if (FreeImage_GetBPP(image) == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
  const unsigned bytes = BytesPerPixel(image);
  std::uint32_t value = 0;
  // Bytes 0x10, 0x20, 0x30 make 0x302010. The result has room for four bytes; BytesAt lists wider
  // pixels.
  for (unsigned k = 0; k < bytes; ++k) value |= std::uint32_t(row[x * bytes + k]) << (8 * k);
  return value;
}

void SetPixel(FIBITMAP* image, int x, int y, std::uint32_t value) {
  BYTE* row = RowOf(image, y);
  if (FreeImage_GetBPP(image) == 1) {
    const BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
    row[x >> 3] = value ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
    return;
  }
  const unsigned bytes = BytesPerPixel(image);
  for (unsigned k = 0; k < bytes; ++k) row[x * bytes + k] = static_cast<BYTE>(value >> (8 * k));
}

std::vector<int> BytesAt(FIBITMAP* image, int x, int y) {
  std::vector<int> bytes;
  const unsigned count = BytesPerPixel(image);
  for (unsigned k = 0; k < count; ++k) bytes.push_back(RowOf(image, y)[x * count + k]);
  return bytes;
}

std::vector<int> RowValues(FIBITMAP* image, int y) {
  std::vector<int> values;
  for (unsigned x = 0; x < FreeImage_GetWidth(image); ++x) values.push_back(static_cast<int>(PixelAt(image, x, y)));
  return values;
}

std::vector<int> ColumnValues(FIBITMAP* image, int x) {
  std::vector<int> values;
  for (unsigned y = 0; y < FreeImage_GetHeight(image); ++y) values.push_back(static_cast<int>(PixelAt(image, x, y)));
  return values;
}

std::vector<std::uint8_t> AllBytes(FIBITMAP* image) {
  const unsigned pitch = FreeImage_GetPitch(image);
  std::vector<std::uint8_t> bytes;
  for (unsigned y = 0; y < FreeImage_GetHeight(image); ++y) {
    const BYTE* row = RowOf(image, static_cast<int>(y));
    bytes.insert(bytes.end(), row, row + pitch);
  }
  return bytes;
}

bool PaddingIsZero(FIBITMAP* image) {
  const unsigned pitch = FreeImage_GetPitch(image);
  const unsigned long long usedBits =
      static_cast<unsigned long long>(FreeImage_GetWidth(image)) * FreeImage_GetBPP(image);
  for (unsigned y = 0; y < FreeImage_GetHeight(image); ++y) {
    const BYTE* row = RowOf(image, static_cast<int>(y));
    // A 1-bit row 10 wide has a pitch of 4 bytes, so bits 10 to 31 are tested, counted from the
    // top of each byte as in PixelAt.
    for (unsigned long long bit = usedBits; bit < pitch * 8ull; ++bit) {
      if (row[bit >> 3] & (0x80 >> (bit & 7))) return false;
    }
  }
  return true;
}

std::uint32_t ColourAt(FIBITMAP* image, int x, int y) {
  const unsigned bpp = FreeImage_GetBPP(image);
  if (bpp == 1 || bpp == 8) {
    const RGBQUAD entry = FreeImage_GetPalette(image)[PixelAt(image, x, y)];
    return (std::uint32_t(entry.rgbRed) << 16) | (entry.rgbGreen << 8) | entry.rgbBlue;
  }
  // The FI_RGBA_ indices follow the platform's byte order, so the result is 0xRRGGBB either way.
  // Needs one byte a channel.
  const BYTE* pixel = RowOf(image, y) + x * BytesPerPixel(image);
  return (std::uint32_t(pixel[FI_RGBA_RED]) << 16) | (pixel[FI_RGBA_GREEN] << 8) | pixel[FI_RGBA_BLUE];
}

void QuarterTurnSource(int k, int width, int height, int xr, int yr, int& x, int& y) {
  // Brings negative turns into 0 to 3: -1 % 4 is -1 in C++, and becomes 3, one turn clockwise.
  switch (((k % 4) + 4) % 4) {
    case 0:
      x = xr;
      y = yr;
      break;
    case 1:
      // Row 0 is the bottom one. In a 3 x 2 source, result pixel (0, 0) comes from (0, 1), the top
      // left corner, which this turn moves to the bottom left.
      x = yr;
      y = height - 1 - xr;
      break;  // counter-clockwise
    case 2:
      x = width - 1 - xr;
      y = height - 1 - yr;
      break;
    default:
      x = width - 1 - yr;
      y = xr;
      break;  // clockwise
  }
}

namespace {

template <class Real>
bool SameReals(const BYTE* a, const BYTE* b, std::size_t bytes) {
  for (std::size_t i = 0; i + sizeof(Real) <= bytes; i += sizeof(Real)) {
    Real left, right;
    std::memcpy(&left, a + i, sizeof(Real));
    std::memcpy(&right, b + i, sizeof(Real));
    // NaNs match whatever their bits. Everything else is matched bit for bit, so 0.0 and -0.0
    // differ.
    if (std::isnan(left) && std::isnan(right)) continue;
    if (std::memcmp(&left, &right, sizeof(Real)) != 0) return false;
  }
  return true;
}

}  // namespace

bool SameRowSamples(FIBITMAP* a, FIBITMAP* b, int y, int yOfB) {
  const BYTE* left = FreeImage_GetScanLine(a, y);
  const BYTE* right = FreeImage_GetScanLine(b, yOfB < 0 ? y : yOfB);
  // Length of the row without padding, taken from a as the type is: b must have the same type and
  // width.
  const std::size_t bytes = FreeImage_GetLine(a);
  switch (FreeImage_GetImageType(a)) {
    case FIT_FLOAT:
    case FIT_RGBF:
    case FIT_RGBAF: return SameReals<float>(left, right, bytes);
    case FIT_DOUBLE: return SameReals<double>(left, right, bytes);
    default: return std::memcmp(left, right, bytes) == 0;
  }
}

bool SameSamples(FIBITMAP* a, FIBITMAP* b) {
  switch (FreeImage_GetImageType(a)) {
    case FIT_FLOAT:
    case FIT_RGBF:
    case FIT_RGBAF:
    case FIT_DOUBLE:
      // These samples fill whole multiples of four bytes, which is FreeImage's row alignment, so
      // SameRowSamples leaves no padding out.
      for (unsigned y = 0; y < FreeImage_GetHeight(a); ++y) {
        if (!SameRowSamples(a, b, int(y))) return false;
      }
      return true;
    default: return AllBytes(a) == AllBytes(b);
  }
}

void StoredFor(int k, int w, int h, int x, int y, int& sx, int& sy) {
  sx = x;
  sy = y;
  // Orientations 5 to 8 swap the axes: the picture shown is h wide and w high, so x stays below h
  // and y below w. For w = 3, h = 2 and k = 6, shown pixel (0, 0) comes from stored (0, 1), the
  // bottom left.
  switch (k) {
    case 2: sx = w - 1 - x; break;
    case 3:
      sx = w - 1 - x;
      sy = h - 1 - y;
      break;
    case 4: sy = h - 1 - y; break;
    case 5:
      sx = y;
      sy = x;
      break;
    case 6:
      sx = y;
      sy = h - 1 - x;
      break;
    case 7:
      sx = w - 1 - y;
      sy = h - 1 - x;
      break;
    case 8:
      sx = w - 1 - y;
      sy = x;
      break;
  }
}

std::vector<Image> LoadTiffPages(const std::string& path) {
  std::vector<Image> pages;
  FIMULTIBITMAP* book = FreeImage_OpenMultiBitmap(FIF_TIFF, path.c_str(), FALSE, TRUE, FALSE, 0);
  if (!book) return pages;
  for (int i = 0; i < FreeImage_GetPageCount(book); ++i) {
    FIBITMAP* page = FreeImage_LockPage(book, i);
    // A locked page belongs to the book and is not to be used once unlocked, so the result keeps a
    // clone.
    pages.emplace_back(FreeImage_Clone(page));
    FreeImage_UnlockPage(book, page, FALSE);
  }
  FreeImage_CloseMultiBitmap(book, 0);
  return pages;
}

Image AccuratelyDecoded(const std::string& path) {
  const std::string decoded = path + ".pnm";
  const std::string command = "djpeg -dct int -outfile '" + decoded + "' '" + path + "'";
  Image picture;
  if (std::system(command.c_str()) == 0) {
    // The type is read from the file's signature, since djpeg writes PGM for grey and PPM for
    // colour under the one name.
    picture.reset(FreeImage_Load(FreeImage_GetFileType(decoded.c_str(), 0), decoded.c_str(), 0));
  }
  std::remove(decoded.c_str());
  return picture;
}

std::vector<int> TransparencyOf(FIBITMAP* picture) {
  const BYTE* table = FreeImage_GetTransparencyTable(picture);
  return std::vector<int>(table, table + FreeImage_GetTransparencyCount(picture));
}

std::vector<std::uint32_t> PaletteColours(FIBITMAP* picture) {
  std::vector<std::uint32_t> colours;
  const RGBQUAD* palette = FreeImage_GetPalette(picture);
  for (unsigned i = 0; palette && i < FreeImage_GetColorsUsed(picture); ++i) {
    colours.push_back(palette[i].rgbRed << 16 | palette[i].rgbGreen << 8 | palette[i].rgbBlue);
  }
  return colours;
}

void SetComment(FIBITMAP* image, const std::string& text) {
  SetTag(image, FIMD_COMMENTS, "Comment", FIDT_ASCII, DWORD(text.size() + 1), text.c_str());  // with its closing NUL
}

Image LibraryReading(FREE_IMAGE_FORMAT fif, std::vector<std::uint8_t> bytes) {
  // The stream reads straight from bytes without copying them, so the vector must live until
  // FreeImage_CloseMemory.
  FIMEMORY* memory = FreeImage_OpenMemory(bytes.data(), DWORD(bytes.size()));
  Image image(FreeImage_LoadFromMemory(fif, memory, 0));
  FreeImage_CloseMemory(memory);
  return image;
}

bool RunCommand(const std::string& command, std::string& out) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[4096];
  // Reads to the end before pclose, so the command does not get stuck on a full pipe. Appending by
  // count keeps zero bytes in the output.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  return pclose(pipe) == 0;
}

std::string CommandOutput(const std::string& command) {
  std::string out;
  RunCommand(command, out);
  return out;
}

std::map<std::string, std::string> TagsOf(FIBITMAP* picture) {
  std::map<std::string, std::string> tags;
  // Stops at FIMD_CUSTOM; FIMD_EXIF_RAW is numbered after it, so raw EXIF blocks are not listed.
  for (int model = FIMD_COMMENTS; model <= FIMD_CUSTOM; ++model) {
    FITAG* tag = nullptr;
    FIMETADATA* search = FreeImage_FindFirstMetadata(FREE_IMAGE_MDMODEL(model), picture, &tag);
    if (!search) continue;
    do {
      const char* value = static_cast<const char*>(FreeImage_GetTagValue(tag));
      // An ASCII comment "Hi" stored with its NUL gives key 0/Comment and value 2/3/Hi plus that
      // NUL. The tag's length keeps zero bytes in binary values.
      tags[std::to_string(model) + "/" + FreeImage_GetTagKey(tag)] =
          std::to_string(FreeImage_GetTagType(tag)) + "/" + std::to_string(FreeImage_GetTagCount(tag)) + "/" +
          std::string(value ? value : "", value ? FreeImage_GetTagLength(tag) : 0);
    } while (FreeImage_FindNextMetadata(search, &tag));
    FreeImage_FindCloseMetadata(search);
  }
  return tags;
}

std::string TagText(FIBITMAP* picture, FREE_IMAGE_MDMODEL model, const char* key) {
  FITAG* tag = nullptr;
  if (!FreeImage_GetMetadata(model, picture, key, &tag) || FreeImage_GetTagType(tag) != FIDT_ASCII) return "";
  const char* value = static_cast<const char*>(FreeImage_GetTagValue(tag));
  const std::string text(value ? value : "", value ? FreeImage_GetTagLength(tag) : 0);
  // Cuts at the first NUL; with none, find returns npos and the whole text is kept.
  return text.substr(0, text.find('\0'));
}

int TagShort(FIBITMAP* picture, FREE_IMAGE_MDMODEL model, const char* key) {
  FITAG* tag = nullptr;
  // Type and count are checked before the read below. A WORD is 0 to 65535, so -1 cannot be
  // mistaken for a value.
  if (!FreeImage_GetMetadata(model, picture, key, &tag) || FreeImage_GetTagType(tag) != FIDT_SHORT ||
      FreeImage_GetTagCount(tag) < 1) {
    return -1;
  }
  return *static_cast<const WORD*>(FreeImage_GetTagValue(tag));
}

std::vector<std::uint8_t> LibraryFile(FREE_IMAGE_FORMAT fif, FIBITMAP* picture, int flags) {
  FIMEMORY* memory = FreeImage_OpenMemory(nullptr, 0);
  std::vector<std::uint8_t> bytes;
  if (FreeImage_SaveToMemory(fif, picture, memory, flags)) {
    BYTE* data = nullptr;
    DWORD size = 0;
    // data points into the stream's own memory, which goes at FreeImage_CloseMemory, so the bytes
    // are copied first. After a failed save the result is empty.
    FreeImage_AcquireMemory(memory, &data, &size);
    bytes.assign(data, data + size);
  }
  FreeImage_CloseMemory(memory);
  return bytes;
}

}  // namespace fixtures
