// A TIFF page decoded by a team of threads, each with its own libtiff
// handle, taking bands of rows one at a time; the calling thread makes the
// picture while the others decode their first bands.
#ifndef ZEM_CLI_TIFF_BAND_TEAM_H
#define ZEM_CLI_TIFF_BAND_TEAM_H

#include "image/image.h"
#include "tiff/tiff_bytes.h"
#include "tiff/tiff_read_plan.h"

#include <FreeImage.h>

#include <cstdint>
#include <functional>

// Makes the picture of `plan` and decodes every band of the page into it,
// on `threads` threads at most (1: the calling thread alone), the calling
// thread reading through `first` (its handle at the page) and the others
// through handles of their own over `bytes` at `directory`. Null when
// memory runs out or any band cannot be decoded without an error.
// `decoded`, when given, is told on the calling thread, in order, about how
// many of the file's bytes the bands decoded so far take.
Image DecodePage(const TiffReading& first, TiffBytes bytes, std::uint64_t directory, const TiffReadPlan& plan,
                 int threads, const std::function<void(std::uint64_t)>& decoded);

#endif
