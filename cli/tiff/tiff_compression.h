// How a TIFF result is compressed, as the user asks for it, and the names
// the user asks by: the one list of them, read by the option parser, the
// help and the writer's refusals.
#ifndef ZEM_CLI_TIFF_COMPRESSION_H
#define ZEM_CLI_TIFF_COMPRESSION_H

#include <cstdint>
#include <string>
#include <vector>

enum class TiffCompression {
  kDefault,  // LZW, and CCITT G4 for 1-bit pictures
  kLzw,
  kDeflate,
  kZstd,
  kNone,
  kG4,  // 1-bit pictures only
};

// A compression the user can name.
struct NamedCompression {
  const char* name;  // as --compression takes it
  TiffCompression value;
  std::uint16_t code;  // libtiff's COMPRESSION_ tag value
  bool oneBitOnly;     // codes 1-bit pictures alone
  bool inEveryBuild;   // every libtiff build can write it
};

// Every compression that has a name, in the order the help lists them.
const std::vector<NamedCompression>& NamedCompressions();

// The compression called `name` (exactly); null for none.
const NamedCompression* CompressionNamed(const std::string& name);

// The entry of `value`; null for kDefault, which has no name.
const NamedCompression* CompressionEntry(TiffCompression value);

// The names of the compressions that `keep` keeps, "a, b, c<last>d":
// every one before the last joined by ", ", the last after `last`, each
// followed by `oneBitNote` where it codes 1-bit pictures alone.
std::string CompressionNames(bool (*keep)(const NamedCompression&), const char* last, const char* oneBitNote = "");

// Filters for CompressionNames.
bool AnyCompression(const NamedCompression&);
bool ForAnyDepth(const NamedCompression& entry);  // not for 1-bit pictures alone
bool InEveryBuild(const NamedCompression& entry);

#endif
