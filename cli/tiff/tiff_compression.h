// How a TIFF result is compressed, as the user asks for it.
#ifndef ZEM_CLI_TIFF_COMPRESSION_H
#define ZEM_CLI_TIFF_COMPRESSION_H

enum class TiffCompression {
  kDefault,  // LZW, and CCITT G4 for 1-bit pictures
  kLzw,
  kDeflate,
  kZstd,
  kNone,
  kG4,       // 1-bit pictures only
};

#endif
