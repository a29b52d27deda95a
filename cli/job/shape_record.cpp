/*
 * Corrects a shape record at the start of a picture's ImageDescription tag after a turn, or
 * removes the tag when its sizes do not match the source. RewriteShapeRecord cuts the bracketed
 * list out of the text, ReadSizes parses it, NewSizes checks it against the source and builds the
 * new list, and SetDescription stores the joined text. Text that does not begin as such a record
 * leaves the picture untouched.
 */
#include "job/shape_record.h"

#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace {

const char kDescription[] = "ImageDescription";

// The sizes of the list `text` holds ("200, 301, 3"); false when it holds
// anything else.
bool ReadSizes(const std::string& text, std::vector<unsigned long>& sizes) {
  // Nine digits at most keep std::stoul in range even for a 32-bit unsigned long; a longer number
  // fails to match. Each match must start where the last one ended, so "200, x" is refused at the
  // x.
  static const std::regex number(R"(\s*(\d{1,9})\s*(,|$))");
  auto from = text.cbegin();
  std::smatch match;
  while (from != text.cend()) {
    if (!std::regex_search(from, text.cend(), match, number, std::regex_constants::match_continuous)) return false;
    sizes.push_back(std::stoul(match[1].str()));
    from = match[0].second;
  }
  return !sizes.empty();
}

std::string Listed(const std::vector<unsigned long>& sizes) {
  std::string text;
  for (unsigned long size : sizes) text += (text.empty() ? "" : ", ") + std::to_string(size);
  return text;
}

// The record's new list of sizes, or false when its tail is not the
// source's.
bool NewSizes(std::vector<unsigned long> sizes, unsigned sourceWidth, unsigned sourceHeight, unsigned sourceSamples,
              unsigned width, unsigned height, unsigned samples, std::string& listed) {
  // Needs a list that is not empty, which ReadSizes ensures. With a 3-sample source 301 wide and
  // 200 high, "200, 301, 3" turned into a 4-sample result 400 wide and 350 high becomes "350, 400,
  // 4".
  if (sourceSamples > 1) {
    if (sizes.back() != sourceSamples) return false;
    sizes.pop_back();
  }
  if (sizes.size() < 2) return false;
  const unsigned long rows = sizes[sizes.size() - 2], columns = sizes.back();
  if (rows != sourceHeight || columns != sourceWidth) return false;
  sizes[sizes.size() - 2] = height;
  sizes.back() = width;
  if (samples > 1) sizes.push_back(samples);
  listed = Listed(sizes);
  return true;
}

void SetDescription(FIBITMAP* picture, FITAG* tag, const std::string& text) {
  // Edits a clone, which is deleted here because FreeImage_SetMetadata stores a copy of its own.
  // The length and count, both including the closing zero, go in before the value because
  // FreeImage_SetTagValue uses them to copy it.
  FITAG* copy = FreeImage_CloneTag(tag);
  if (!copy) return;
  const DWORD length = DWORD(text.size() + 1);
  if (FreeImage_SetTagLength(copy, length) && FreeImage_SetTagCount(copy, length) &&
      FreeImage_SetTagValue(copy, text.c_str())) {
    FreeImage_SetMetadata(FIMD_EXIF_MAIN, picture, kDescription, copy);
  }
  FreeImage_DeleteTag(copy);
}

}  // namespace

unsigned SamplesOf(FIBITMAP* picture) {
  switch (FreeImage_GetImageType(picture)) {
    case FIT_BITMAP: return FreeImage_GetBPP(picture) == 24 ? 3 : FreeImage_GetBPP(picture) == 32 ? 4 : 1;
    case FIT_RGB16:
    case FIT_RGBF: return 3;
    case FIT_RGBA16:
    case FIT_RGBAF: return 4;
    default: return 1;
  }
}

void RewriteShapeRecord(FIBITMAP* result, unsigned sourceWidth, unsigned sourceHeight, unsigned sourceSamples,
                        unsigned width, unsigned height) {
  FITAG* tag = nullptr;
  if (!FreeImage_GetMetadata(FIMD_EXIF_MAIN, result, kDescription, &tag) || !tag ||
      FreeImage_GetTagType(tag) != FIDT_ASCII || !FreeImage_GetTagValue(tag)) {
    return;
  }
  const char* value = static_cast<const char*>(FreeImage_GetTagValue(tag));
  // The tag's length bounds the search for a closing zero, in case the value has none.
  const std::string text(value, strnlen(value, FreeImage_GetTagLength(tag)));
  static const std::regex record(R"(^\s*\{\s*"shape"\s*:\s*\[([^\]]*)\])");
  std::smatch match;
  if (!std::regex_search(text, match, record)) return;
  std::vector<unsigned long> sizes;
  std::string listed;
  if (ReadSizes(match[1].str(), sizes) &&
      NewSizes(sizes, sourceWidth, sourceHeight, sourceSamples, width, height, SamplesOf(result), listed)) {
    // Only the characters between the brackets are replaced, so keys that follow the list in the
    // record are kept.
    const auto list = match[1];
    SetDescription(result, tag,
                   std::string(text.cbegin(), list.first) + listed + std::string(list.second, text.cend()));
  } else if (FreeImage_GetMetadataCount(FIMD_EXIF_MAIN, result) > 1) {
    FreeImage_SetMetadata(FIMD_EXIF_MAIN, result, kDescription, nullptr);
  } else {
    // The whole model goes with its last tag: the library's search of a
    // model left empty reads a tag that is not there.
    FreeImage_SetMetadata(FIMD_EXIF_MAIN, result, nullptr, nullptr);
  }
}
