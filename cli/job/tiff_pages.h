// The pages of a multi-page TIFF, found by walking its chain of directories
// once, and each page read as a picture of its own. The image library
// reaches page n by walking the chain from its start, which makes a file of
// many pages take time that grows with the square of their number.
#ifndef ZEM_CLI_TIFF_PAGES_H
#define ZEM_CLI_TIFF_PAGES_H

#include "files/descriptor_stream.h"
#include "image/image.h"
#include "job/progress.h"

#include <FreeImage.h>

#include <cstdint>
#include <string>
#include <vector>

struct TiffPage {
  std::uint64_t offset = 0;  // of the page's directory in the file
  DeclaredPicture picture;   // what its directory declares
};

struct TiffPages {
  std::vector<TiffPage> pages;  // the pages whose directories could be read, in order
  int chained = 0;              // pages that the chain of directories holds
  std::string trouble;          // what the codec said of the first page it could not read
  // The file's header, whose first-directory offset is changed to reach a
  // page: 8 bytes, or 16 for a BigTIFF.
  unsigned char header[16] = {};
  unsigned headerBytes = 0;
};

// Walks the chain of directories of the TIFF in `stream`. False when the
// file is no TIFF that the codec can open. When pages.size() < chained,
// page pages.size() + 1 cannot be read (and the ones after it cannot be
// reached). The stream is rewound.
bool ListTiffPages(DescriptorStream& stream, TiffPages& list);

// Loads one page of `list`, read from `stream` as if it were the file's
// first (on `threads` threads where the program's own reader takes it); no
// image when it cannot be decoded.
Image LoadTiffPage(DescriptorStream& stream, const TiffPages& list, const TiffPage& page, int threads = 1);

#endif
