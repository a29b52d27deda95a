// A JP2 file coded by OpenJPEG in memory, as the image library's writer
// codes it.
#ifndef ZEM_CLI_JP2_ENCODER_H
#define ZEM_CLI_JP2_ENCODER_H

#include <openjpeg.h>

#include <cstdint>
#include <string>
#include <vector>

// The number of resolutions a picture whose smaller side is `side` pixels
// is coded with: the library's writer's 6, fewer where the side is under
// 32 pixels (each resolution halves it, and the smallest holds a pixel).
int Jp2Resolutions(unsigned side);

// Codes `image` as OpenJPEG's JP2 writer does with the library's writer's
// settings: one tile, reversible 5/3 wavelet, 64 x 64 code blocks, one
// quality layer at `ratio`:1 (1: lossless), the colour transform for RGB
// alone, Jp2Resolutions of the smaller side. `threads` code the blocks:
// the same bytes for any count. The file is the signature, file type, JP2
// header (image header and enumerated colour box) and codestream boxes. False, with `reason` set, on failure.
bool EncodeJp2(opj_image_t* image, int ratio, int threads, std::vector<std::uint8_t>& file, std::string& reason);

#endif
