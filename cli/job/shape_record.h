// tifffile's record of a page's shape, which it writes as the page's
// ImageDescription ({"shape": [200, 301, 3]}) and reads back to shape the
// page's samples, made the turned picture's.
#ifndef ZEM_CLI_SHAPE_RECORD_H
#define ZEM_CLI_SHAPE_RECORD_H

#include <FreeImage.h>

// The samples each pixel of `picture` has, as tifffile counts them: 1 for
// grey, palette and single-sample types, 3 for RGB, 4 for RGBA.
unsigned SamplesOf(FIBITMAP* picture);

// Makes `result`'s ImageDescription, when it is a shape record ending in
// the source's height and width as stored and, for more than one sample,
// its samples, end in
// `height`, `width` and the result's samples instead, the leading sizes
// (pages, planes) kept. A shape record that ends otherwise would misshape
// the result, and is dropped. Any other description is left alone.
void RewriteShapeRecord(FIBITMAP* result, unsigned sourceWidth, unsigned sourceHeight, unsigned sourceSamples,
                        unsigned width, unsigned height);

#endif
