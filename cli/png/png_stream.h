// A PNG's image data: the picture's rows filtered and deflated in segments
// of a fixed number of rows on several threads, joined into one zlib
// stream. The segments are fixed by the rows' size alone, so the stream's
// bytes are the same for any number of threads.
#ifndef ZEM_CLI_PNG_STREAM_H
#define ZEM_CLI_PNG_STREAM_H

#include "png/png_layout.h"

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The rows of a segment for rows of `rowBytes` bytes: about 512 KB of
// filtered rows.
std::uint32_t SegmentRows(std::size_t rowBytes);

// Filters and deflates the rows of `picture` in `layout` on `threads`
// threads (1: the calling thread alone), and passes the zlib stream, a
// segment at a time and in order, to `write` on the calling thread (the
// zlib header before the first, the checksum after the last); `written`,
// when given, is told after each the share written so far. Each segment
// but the last ends in a sync flush, and is deflated with the 32 KB of
// filtered rows before it as its dictionary, so the stream codes as well
// as one made in one go. False, with `reason` set, when memory runs out
// or `write` fails (`reason` left empty).
bool DeflateRows(FIBITMAP* picture, const PngLayout& layout, int threads,
                 const std::function<bool(const std::uint8_t* bytes, std::size_t size)>& write,
                 const std::function<void(double share)>& written, std::string& reason);

#endif
