// A picture's samples as OpenJPEG takes them: one component a channel, in
// red, green, blue, alpha order, rows from the top.
#ifndef ZEM_CLI_JP2_SAMPLES_H
#define ZEM_CLI_JP2_SAMPLES_H

#include <FreeImage.h>
#include <openjpeg.h>

#include <memory>
#include <string>

struct Jp2Layout {
  int components = 0;  // 1 grey, 3 RGB, 4 RGBA
  int precision = 0;   // bits a sample: 8 or 16
};

// The layout of `picture` as the image library's JPEG 2000 writer stores
// it: 8 bits of grey for an 8-bit bitmap whose palette is the black-first
// grey ramp, RGB for 24 bits and RGBA for 32, and 16-bit grey, RGB and
// RGBA for those sample types. False, with `reason` set, for any other kind.
bool Jp2LayoutOf(FIBITMAP* picture, Jp2Layout& layout, std::string& reason);

struct Jp2ImageRelease {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using Jp2Image = std::unique_ptr<opj_image_t, Jp2ImageRelease>;

// OpenJPEG's image of `picture`'s samples in `layout`; empty when memory
// runs out. An alpha channel is left unmarked: marked, OpenJPEG would code
// it otherwise than the library's writer does (jp2_boxes.h names it).
Jp2Image Jp2ImageOf(FIBITMAP* picture, const Jp2Layout& layout);

#endif
