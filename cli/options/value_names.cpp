/*
 * Turns compression and filter names into values and lists the same names for the help and the
 * refusals, taking both from the compression table and the engine, so no name is spelled out here.
 */
#include "options/value_names.h"

bool ReadCompression(const std::string& text, TiffCompression& compression) {
  const NamedCompression* named = CompressionNamed(text);
  if (named) compression = named->value;
  return named != nullptr;
}

std::string CompressionHelp() {
  return "a TIFF's compression: " + CompressionNames(AnyCompression, " or ") +
         "\n"
         "(1-bit only); LZW by default, G4 for 1-bit pictures";
}

std::string CompressionsAccepted() {
  return "give " + CompressionNames(AnyCompression, ", or ", " for 1-bit pictures");
}

bool ReadFilter(const std::string& text, ZEM_Filter& filter) { return ZEM_FilterFromName(text.c_str(), &filter); }

std::string FilterNames() {
  std::string names;
  const int count = ZEM_FilterCount();
  for (int k = 0; k < count; ++k) {
    // Since k == 0 is tested first, a lone name gets no separator; three names a, b, c come out as
    // "a, b or c".
    names += k == 0 ? "" : k + 1 == count ? " or " : ", ";
    names += ZEM_FilterName(ZEM_Filter(k));
  }
  return names;
}

std::string FilterHelp() {
  // The engine's own default is named here, while a run starts from RunOptions::filter, so the two
  // must agree for the help to hold.
  const std::string byDefault = ZEM_FilterName(ZEM_RotateOptions{}.filter);
  return "how the shears resample grey and colour pictures,\n"
         "one of " +
         FilterNames() + ":\n" + byDefault +
         " (the default) blends two neighbours; a\n"
         "turn with any other is centred exactly";
}

std::string FiltersAccepted() { return "give " + FilterNames(); }
