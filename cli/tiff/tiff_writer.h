// The program's TIFF writer: one directory per page, strips coded on
// several threads and written in order, through the image library's I/O
// callbacks (so a file, or memory bound for standard output).
#ifndef ZEM_CLI_TIFF_WRITER_H
#define ZEM_CLI_TIFF_WRITER_H

#include "files/tiff_handle.h"
#include "tiff/output_page.h"
#include "tiff/tiff_compression.h"

#include <FreeImage.h>

#include <functional>
#include <string>
#include <vector>

// Writes `pages` as one TIFF, in order, with `compression`, coding strips
// on `threads` threads (1: the calling thread alone); a turn's page is
// made as it is coded. The bytes written are the same for every thread
// count. `written`, when given, is told after each strip the share of all
// the pages' strips written so far. False, with `reason` set, on failure.
bool WriteTiff(const std::vector<OutputPage>& pages, TiffCompression compression, int threads, LibraryFile output,
               std::string& reason, const std::function<void(double share)>& written = {});

#endif
