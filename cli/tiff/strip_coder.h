// One strip of a TIFF coded on its own, through a libtiff handle over
// memory, so that strips can be coded on several threads at once and
// written in order as raw strips.
#ifndef ZEM_CLI_STRIP_CODER_H
#define ZEM_CLI_STRIP_CODER_H

#include "files/tiff_handle.h"
#include "tiff/lzw_coder.h"
#include "tiff/page_rows.h"
#include "tiff/tiff_layout.h"

#include <FreeImage.h>

#include <cstdint>
#include <string>
#include <vector>

// A coded strip: `size` bytes from `offset` in `file`.
struct CodedStrip {
  MemoryFile file;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  const std::uint8_t* Bytes() const { return file.bytes.data() + offset; }
};

// Reused from strip to strip by one thread: the TIFF rows of a strip, and
// the LZW coder's table.
struct StripRows {
  std::vector<std::uint8_t> bytes;
  LzwCoder lzw;
};

// Codes strip `strip` of the page `picture` describes and `pixels` reads,
// as `layout` says, into `coded`; the bytes are those libtiff would code
// for that strip of the whole picture. False, with `reason` set, when
// libtiff fails, a turn's rows cannot be made or memory runs out.
bool CodeStrip(FIBITMAP* picture, PageRows& pixels, const TiffLayout& layout, std::uint32_t strip, StripRows& rows,
               CodedStrip& coded, std::string& reason);

#endif
