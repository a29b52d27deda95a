#include "tiff/tiff_metadata.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The camera's tags the main directory takes: text that describes the
// picture. Those of the layout are the writer's own.
const std::uint32_t kDescriptiveTags[] = {
    TIFFTAG_DOCUMENTNAME, TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE,   TIFFTAG_MODEL,        TIFFTAG_PAGENAME,
    TIFFTAG_SOFTWARE,     TIFFTAG_DATETIME,         TIFFTAG_ARTIST, TIFFTAG_HOSTCOMPUTER, TIFFTAG_COPYRIGHT,
};

// EXIF tags that are not kept: pointers into the camera's file and the
// camera's picture size, which the turned picture's replaces.
bool Skipped(std::uint32_t tag) {
  switch (tag) {
    case 34665:
    case 34853:
    case 40965:  // EXIF, GPS and interoperability directories
    case 37500:  // maker's notes, which point into the camera's file
    case EXIFTAG_PIXELXDIMENSION:
    case EXIFTAG_PIXELYDIMENSION: return true;
    default: return false;
  }
}

// The tag's values as doubles, whatever the library's type.
std::vector<double> NumbersOf(FITAG* tag) {
  const unsigned count = FreeImage_GetTagCount(tag);
  const void* value = FreeImage_GetTagValue(tag);
  std::vector<double> numbers(count);
  for (unsigned i = 0; i < count; ++i) {
    switch (FreeImage_GetTagType(tag)) {
      case FIDT_BYTE:
      case FIDT_UNDEFINED: numbers[i] = static_cast<const BYTE*>(value)[i]; break;
      case FIDT_SBYTE: numbers[i] = static_cast<const signed char*>(value)[i]; break;
      case FIDT_SHORT: numbers[i] = static_cast<const WORD*>(value)[i]; break;
      case FIDT_SSHORT: numbers[i] = static_cast<const short*>(value)[i]; break;
      case FIDT_LONG:
      case FIDT_IFD: numbers[i] = static_cast<const DWORD*>(value)[i]; break;
      case FIDT_SLONG: numbers[i] = static_cast<const LONG*>(value)[i]; break;
      case FIDT_RATIONAL: {
        const DWORD* pair = static_cast<const DWORD*>(value) + 2 * i;
        numbers[i] = pair[1] ? double(pair[0]) / pair[1] : 0.0;
        break;
      }
      case FIDT_SRATIONAL: {
        const LONG* pair = static_cast<const LONG*>(value) + 2 * i;
        numbers[i] = pair[1] ? double(pair[0]) / pair[1] : 0.0;
        break;
      }
      case FIDT_FLOAT: numbers[i] = static_cast<const float*>(value)[i]; break;
      case FIDT_DOUBLE: numbers[i] = static_cast<const double*>(value)[i]; break;
      default: return {};
    }
  }
  return numbers;
}

// `numbers` in the form libtiff keeps this field in.
std::vector<std::uint8_t> Packed(const std::vector<double>& numbers, TIFFDataType type, int size) {
  std::vector<std::uint8_t> bytes(numbers.size() * std::size_t(size));
  const bool real = type == TIFF_RATIONAL || type == TIFF_SRATIONAL || type == TIFF_FLOAT || type == TIFF_DOUBLE;
  const bool signedType = type == TIFF_SBYTE || type == TIFF_SSHORT || type == TIFF_SLONG || type == TIFF_SLONG8;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    std::uint8_t* at = bytes.data() + i * std::size_t(size);
    const double n = numbers[i];
    if (real && size == 4) {
      const float v = float(n);
      std::memcpy(at, &v, 4);
    } else if (real) std::memcpy(at, &n, 8);
    else if (size == 1) {
      const std::uint8_t v = std::uint8_t(signedType ? std::int8_t(n) : std::uint8_t(n));
      *at = v;
    } else if (size == 2) {
      const std::uint16_t v = signedType ? std::uint16_t(std::int16_t(n)) : std::uint16_t(n);
      std::memcpy(at, &v, 2);
    } else if (size == 4) {
      const std::uint32_t v = signedType ? std::uint32_t(std::int32_t(n)) : std::uint32_t(n);
      std::memcpy(at, &v, 4);
    } else {
      const std::uint64_t v = signedType ? std::uint64_t(std::int64_t(n)) : std::uint64_t(n);
      std::memcpy(at, &v, 8);
    }
  }
  return bytes;
}

// One value handed to TIFFSetField as the varargs promote it.
int SetOne(TIFF* tiff, std::uint32_t id, const std::vector<std::uint8_t>& bytes, TIFFDataType type, int size) {
  const bool real = type == TIFF_RATIONAL || type == TIFF_SRATIONAL || type == TIFF_FLOAT || type == TIFF_DOUBLE;
  if (real && size == 4) {
    float v;
    std::memcpy(&v, bytes.data(), 4);
    return TIFFSetField(tiff, id, double(v));
  }
  if (real) {
    double v;
    std::memcpy(&v, bytes.data(), 8);
    return TIFFSetField(tiff, id, v);
  }
  if (size == 1) return TIFFSetField(tiff, id, int(bytes[0]));
  if (size == 2) {
    std::uint16_t v;
    std::memcpy(&v, bytes.data(), 2);
    return TIFFSetField(tiff, id, int(v));
  }
  if (size == 4) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data(), 4);
    return TIFFSetField(tiff, id, v);
  }
  std::uint64_t v;
  std::memcpy(&v, bytes.data(), 8);
  return TIFFSetField(tiff, id, v);
}

// Sets one of the library's tags on the directory `tiff` is filling, when
// libtiff knows the tag there and the values fit it; others are left out.
void SetLibraryTag(TIFF* tiff, FITAG* tag) {
  const std::uint32_t id = FreeImage_GetTagID(tag);
  const TIFFField* field = TIFFFindField(tiff, id, TIFF_ANY);
  const unsigned count = FreeImage_GetTagCount(tag);
  if (!field || count == 0 || Skipped(id)) return;
  const TIFFDataType type = TIFFFieldDataType(field);
  const void* value = FreeImage_GetTagValue(tag);
  if (type == TIFF_ASCII) {
    if (FreeImage_GetTagType(tag) != FIDT_ASCII) return;
    const std::string text(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), count));
    TIFFSetField(tiff, id, text.c_str());
    return;
  }
  const int size = TIFFFieldSetGetSize(field);
  std::vector<std::uint8_t> bytes;
  if (type == TIFF_UNDEFINED || (type == TIFF_BYTE && FreeImage_GetTagType(tag) == FIDT_UNDEFINED)) {
    if (size != 1) return;
    bytes.assign(static_cast<const BYTE*>(value), static_cast<const BYTE*>(value) + count);
  } else {
    const std::vector<double> numbers = NumbersOf(tag);
    if (numbers.empty() || size <= 0) return;
    bytes = Packed(numbers, type, size);
  }
  if (TIFFFieldPassCount(field)) {
    if (TIFFFieldSetGetCountSize(field) == 4) {
      TIFFSetField(tiff, id, std::uint32_t(count), bytes.data());
    } else if (count <= 0xFFFF) {
      TIFFSetField(tiff, id, int(count), bytes.data());
    }
  } else if (TIFFFieldReadCount(field) == 1 && count == 1) {
    SetOne(tiff, id, bytes, type, size);
  } else if (TIFFFieldReadCount(field) == int(count)) {
    TIFFSetField(tiff, id, bytes.data());
  }
}

// Every tag of `model`, set on the directory being filled.
bool SetModel(TIFF* tiff, FIBITMAP* picture, FREE_IMAGE_MDMODEL model) {
  FITAG* tag = nullptr;
  FIMETADATA* search = FreeImage_FindFirstMetadata(model, picture, &tag);
  if (!search) return false;
  do { SetLibraryTag(tiff, tag); } while (FreeImage_FindNextMetadata(search, &tag));
  FreeImage_FindCloseMetadata(search);
  return true;
}

// IPTC's datasets of record 2 (the library keeps them as one tag each,
// the repeatable keywords and categories joined by ';'), in the form of the
// IIM: 0x1C, record, dataset, a 16-bit big-endian length, the bytes.
std::vector<std::uint8_t> IptcBlock(FIBITMAP* picture) {
  std::vector<std::uint8_t> block;
  auto add = [&](int dataset, const std::string& text) {
    if (text.size() > 0x7FFF) return;
    const std::uint8_t head[] = {0x1C, 2, std::uint8_t(dataset), std::uint8_t(text.size() >> 8),
                                 std::uint8_t(text.size())};
    block.insert(block.end(), head, head + 5);
    block.insert(block.end(), text.begin(), text.end());
  };
  FITAG* tag = nullptr;
  FIMETADATA* search = FreeImage_FindFirstMetadata(FIMD_IPTC, picture, &tag);
  if (!search) return block;
  const std::uint8_t version[] = {0x1C, 2, 0, 0, 2, 0, 2};  // the record's version, 2 as the library writes it
  block.insert(block.end(), version, version + sizeof version);
  do {
    const WORD id = FreeImage_GetTagID(tag);
    if ((id >> 8) != 2 || FreeImage_GetTagType(tag) != FIDT_ASCII || (id & 0xFF) == 0) continue;  // 2:00 is ours
    const char* value = static_cast<const char*>(FreeImage_GetTagValue(tag));
    const std::string text(value, strnlen(value, FreeImage_GetTagLength(tag)));
    const int dataset = id & 0xFF;
    if (dataset == 25 || dataset == 20) {  // keywords, supplemental categories
      std::size_t from = 0;
      for (std::size_t semicolon; (semicolon = text.find(';', from)) != std::string::npos; from = semicolon + 1) {
        add(dataset, text.substr(from, semicolon - from));
      }
      add(dataset, text.substr(from));
    } else {
      add(dataset, text);
    }
  } while (FreeImage_FindNextMetadata(search, &tag));
  FreeImage_FindCloseMetadata(search);
  return block;
}

bool HasTags(FIBITMAP* picture, FREE_IMAGE_MDMODEL model) { return FreeImage_GetMetadataCount(model, picture) > 0; }

// Starting a directory does not free the one before it; each is freed here.
bool WriteCameraDirectory(TIFF* tiff, const OutputPage& page, FREE_IMAGE_MDMODEL model, std::uint64_t& offset) {
  FIBITMAP* picture = page.picture;
  if (!HasTags(picture, model)) return true;
  TIFFFreeDirectory(tiff);
  if ((model == FIMD_EXIF_EXIF ? TIFFCreateEXIFDirectory(tiff) : TIFFCreateGPSDirectory(tiff)) != 0) return false;
  SetModel(tiff, picture, model);
  if (model == FIMD_EXIF_EXIF) {
    TIFFSetField(tiff, EXIFTAG_PIXELXDIMENSION, page.Width());
    TIFFSetField(tiff, EXIFTAG_PIXELYDIMENSION, page.Height());
  }
  return TIFFWriteCustomDirectory(tiff, &offset) != 0;
}

}  // namespace

bool WriteExifDirectories(TIFF* tiff, const OutputPage& page, ExifOffsets& offsets) {
  const bool written = WriteCameraDirectory(tiff, page, FIMD_EXIF_EXIF, offsets.exif) &&
                       WriteCameraDirectory(tiff, page, FIMD_EXIF_GPS, offsets.gps);
  if (offsets.exif == 0 && offsets.gps == 0) return written;
  TIFFFreeDirectory(tiff);
  return TIFFCreateDirectory(tiff) == 0 && written;
}

void SetPageMetadata(TIFF* tiff, FIBITMAP* picture, const ExifOffsets& offsets) {
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(picture);
  if (profile && profile->size > 0 && profile->data) {
    TIFFSetField(tiff, TIFFTAG_ICCPROFILE, std::uint32_t(profile->size), profile->data);
  }
  FITAG* xmp = nullptr;
  if (FreeImage_GetMetadata(FIMD_XMP, picture, "XMLPacket", &xmp) && FreeImage_GetTagLength(xmp) > 0) {
    TIFFSetField(tiff, TIFFTAG_XMLPACKET, std::uint32_t(FreeImage_GetTagLength(xmp)), FreeImage_GetTagValue(xmp));
  }
  std::vector<std::uint8_t> iptc = IptcBlock(picture);
  if (!iptc.empty()) {
    // The tag counts 32-bit words, but the image library reads as many
    // bytes as the count says; so the count is the block's bytes, and the
    // words past the block are zeros, where IIM readers see its end.
    const std::size_t bytes = iptc.size();
    iptc.resize(bytes * 4, 0);
    TIFFSetField(tiff, TIFFTAG_RICHTIFFIPTC, std::uint32_t(bytes), iptc.data());
  }
  for (std::uint32_t id : kDescriptiveTags) {
    FITAG* tag = nullptr;
    FIMETADATA* search = FreeImage_FindFirstMetadata(FIMD_EXIF_MAIN, picture, &tag);
    if (!search) break;
    do {
      if (FreeImage_GetTagID(tag) == id) SetLibraryTag(tiff, tag);
    } while (FreeImage_FindNextMetadata(search, &tag));
    FreeImage_FindCloseMetadata(search);
  }
  // A camera orientation left to apply (the pixels turned as stored).
  FITAG* orientation = nullptr;
  if (FreeImage_GetMetadata(FIMD_EXIF_MAIN, picture, "Orientation", &orientation) && orientation &&
      FreeImage_GetTagType(orientation) == FIDT_SHORT && FreeImage_GetTagCount(orientation) == 1) {
    const WORD value = *static_cast<const WORD*>(FreeImage_GetTagValue(orientation));
    if (value >= 2 && value <= 8) TIFFSetField(tiff, TIFFTAG_ORIENTATION, value);
  }
  if (offsets.exif) TIFFSetField(tiff, TIFFTAG_EXIFIFD, offsets.exif);
  if (offsets.gps) TIFFSetField(tiff, TIFFTAG_GPSIFD, offsets.gps);
}
