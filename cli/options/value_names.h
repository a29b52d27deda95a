// The names that a TIFF compression and a shear filter are given on the
// command line, read and listed for the help and the refusals.
#ifndef ZEM_CLI_VALUE_NAMES_H
#define ZEM_CLI_VALUE_NAMES_H

#include "tiff/tiff_compression.h"

#include "zem_rotate.h"

#include <string>

// False, leaving `compression` alone, for a name that is none of them.
bool ReadCompression(const std::string& text, TiffCompression& compression);
std::string CompressionHelp();       // the help's lines, '\n' between them
std::string CompressionsAccepted();  // the refusal's advice

// The engine's filters, by the names it gives them.
bool ReadFilter(const std::string& text, ZEM_Filter& filter);
std::string FilterNames();  // "classic, cubic ... or best"
std::string FilterHelp();
std::string FiltersAccepted();

#endif
