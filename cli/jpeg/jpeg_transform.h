// A JPEG turned or mirrored in the DCT domain, as jpegtran -perfect moves
// it: every block moved whole, its coefficients transposed or negated,
// none changed otherwise.
#ifndef ZEM_CLI_JPEG_TRANSFORM_H
#define ZEM_CLI_JPEG_TRANSFORM_H

#include <cstdint>
#include <string>
#include <vector>

// The eight ways of moving a picture's blocks, as EXIF orientations name
// them: 1 as it is, 2 mirrored left to right, 3 turned 180 degrees,
// 4 mirrored top to bottom, 5 mirrored along the main diagonal, 6 turned
// 90 degrees clockwise, 7 mirrored along the other diagonal, 8 turned 90
// degrees counter-clockwise.
using JpegMove = int;

// The one move that shows a picture stored with EXIF orientation
// `orientation` (1 to 8) and then turns it `quarterTurns` quarter turns
// counter-clockwise (any whole number).
JpegMove WholeMove(int orientation, int quarterTurns);

// Whether `move` puts the picture on its side (5 to 8).
bool MovesOnItsSide(JpegMove move);

// `file` (a whole Huffman-coded JPEG) moved by `move` into `moved`, its
// APPn and comment segments copied as they are, in their order. Only a
// perfect move is made: one that mirrors the picture only along sides that
// are a whole number of its MCUs, so that no partial block at the right or
// bottom edge moves inside. The coefficients are read on the calling
// thread; the result is moved and coded in bands of MCU rows, `threads` at
// a time, joined by restart markers (the same bytes for any thread count),
// as a sequential JPEG with the standard Huffman tables. False, with `why`
// set, when the move would not be perfect, the file is damaged (a warning
// counts) or arithmetic-coded, or memory runs out.
bool MoveLosslessly(const std::vector<std::uint8_t>& file, JpegMove move, int threads, std::vector<std::uint8_t>& moved,
                    std::string& why);

#endif
