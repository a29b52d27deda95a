#include "options/value_names.h"

bool ReadCompression(const std::string& text, TiffCompression& compression) {
  static const struct { const char* name; TiffCompression value; } kNames[] = {
      {"lzw", TiffCompression::kLzw}, {"deflate", TiffCompression::kDeflate}, {"zstd", TiffCompression::kZstd},
      {"none", TiffCompression::kNone}, {"g4", TiffCompression::kG4}};
  for (const auto& entry : kNames) {
    if (text == entry.name) {
      compression = entry.value;
      return true;
    }
  }
  return false;
}

std::string CompressionHelp() {
  return "a TIFF's compression: lzw, deflate, zstd, none or g4\n"
         "(1-bit only); LZW by default, G4 for 1-bit pictures";
}

std::string CompressionsAccepted() { return "give lzw, deflate, zstd, none, or g4 for 1-bit pictures"; }

bool ReadFilter(const std::string& text, ZEM_Filter& filter) {
  static const struct { const char* name; ZEM_Filter value; } kNames[] = {
      {"classic", ZEM_FILTER_CLASSIC}, {"cubic", ZEM_FILTER_CUBIC}, {"lanczos3", ZEM_FILTER_LANCZOS3},
      {"best", ZEM_FILTER_BEST}};
  for (const auto& entry : kNames) {
    if (text == entry.name) {
      filter = entry.value;
      return true;
    }
  }
  return false;
}

std::string FilterHelp() {
  return "how the shears resample grey and colour pictures:\n"
         "classic (the default: two neighbours blended),\n"
         "cubic, lanczos3, or best (the sharpest); a turn\n"
         "with a filter is centred exactly";
}

std::string FiltersAccepted() { return "give classic, cubic, lanczos3 or best"; }
