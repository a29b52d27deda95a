// The quality a JPEG file was written at, as its quantization tables tell.
#ifndef ZEM_CLI_JPEG_QUALITY_H
#define ZEM_CLI_JPEG_QUALITY_H

#include "files/descriptor_stream.h"

#include <cstdint>
#include <vector>

// One quantization table as a DQT segment holds it: 64 steps in zigzag
// order, and its number (0 luminance, 1 chrominance by custom).
struct QuantTable {
  int number;
  std::uint16_t steps[64];
};

// The quality 1 to 100 whose standard tables (the JPEG standard's, scaled
// as the IJG library scales them) come nearest to `tables`: the luminance
// table 0, and the chrominance table 1 where there is one. 0 without table 0.
int QualityOfTables(const std::vector<QuantTable>& tables);

// The quality of the JPEG file in `stream`, read from its DQT segments
// before the first scan; 0 when it is no JPEG or holds no table 0. The
// stream is rewound.
int JpegQuality(DescriptorStream& stream);

#endif
