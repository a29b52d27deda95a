// A JPEG turned or mirrored in the DCT domain (libjpeg-turbo's lossless
// transform): every coefficient moved, none changed.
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

// `file` (a whole JPEG) moved by `move` into `moved`, its markers (APPn,
// comments) copied as they are. Only a perfect move is made: one whose
// every block, the partial ones at the right and bottom edges included,
// has a place in the result. False, with `why` set to the codec's words,
// when the move would not be perfect, the file is damaged (a warning
// counts), or memory runs out.
bool MoveLosslessly(const std::vector<std::uint8_t>& file, JpegMove move, std::vector<std::uint8_t>& moved,
                    std::string& why);

#endif
