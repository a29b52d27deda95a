// PNG's row filters: each row is given the filter whose bytes, read as
// signed, add up to the least (the usual heuristic), or none for a picture
// of palette indices or of fewer than 8 bits a sample.
#ifndef ZEM_CLI_PNG_FILTER_H
#define ZEM_CLI_PNG_FILTER_H

#include <cstddef>
#include <cstdint>

// Writes the filtered `row` (`bytes` long, its pixels `pixelBytes` apart;
// `above` the row before, all zeros for the top row) to `out`: the
// filter's number, then `bytes` bytes. `adaptive` false gives filter none.
void FilterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, std::size_t pixelBytes,
               bool adaptive, std::uint8_t* out);

#endif
