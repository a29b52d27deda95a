// JPEG files of bands of rows, coded on their own, joined into one.
#ifndef ZEM_CLI_JPEG_BANDS_H
#define ZEM_CLI_JPEG_BANDS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Block rows per band for a scan whose block rows hold `perRow` restart
// units (MCUs) each: 16, fewer where the restart interval of one band would
// pass 65535. Set by the picture's size alone, so that the bands, and the
// bytes, are the same for any number of threads.
unsigned BlockRowsPerBand(unsigned perRow);

// Calls `code` once for each band 0 to `count` - 1, on `threads` threads
// (the caller's among them), each thread taking the next band left.
void CodeBands(std::size_t count, int threads, const std::function<void(std::size_t band)>& code);

// The bands' files (each a whole sequential JPEG of its rows, the same
// tables and width) joined into one of `height` rows: the first band's
// tables and frame, its height made `height`, a restart interval of
// `interval` MCUs (one band) when there is more than one band, and every
// band's coded data with a restart marker between bands. `markers`, whole
// segments, go after the start of image. False when a band's file has no
// scan.
bool JoinBands(const std::vector<std::vector<std::uint8_t>>& bands, unsigned height, unsigned interval,
               const std::vector<std::uint8_t>& markers, std::vector<std::uint8_t>& file);

#endif
