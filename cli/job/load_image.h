// Loading the input picture through an open descriptor.
#ifndef ZEM_CLI_LOAD_IMAGE_H
#define ZEM_CLI_LOAD_IMAGE_H

#include "files/descriptor_stream.h"
#include "image/image.h"
#include "job/progress.h"

#include <FreeImage.h>

#include <string>

// Loads the input of a run from `stream`, the file called `name`, in the
// format found from its content, or, when the content names none, from the
// extension of `name` (the name is never opened). Before the pixels, the
// header is read alone where the format allows, and what it declares goes
// into `progress`. On failure returns no image and sets `reason` to one
// sentence that says what went wrong and, where it helps, what to do. A
// picture that loads but that the decoder found damaged comes with
// `warning` set. A TIFF or PNG is decoded on `threads` threads where the
// program's own reader takes it.
Image LoadInput(DescriptorStream& stream, const char* name, Progress& progress, std::string& reason,
                std::string& warning, int threads = 1);

// How many pictures the input holds: the pages of a TIFF, the frames of a
// GIF or an icon file; 1 for any other format. `fif` is set to the format
// (found as LoadInput finds it). The stream is rewound.
int FrameCountOf(DescriptorStream& stream, const char* name, FREE_IMAGE_FORMAT& fif);

// Loads every page of the multi-page TIFF, GIF or icon file in `stream`
// (of format `fif`) into `pages`, in order: a TIFF's pages each reached
// once, in time that grows with their number; a GIF's frames, when
// `composed`, as the animation shows them (32 bits each), otherwise as
// they are stored (8 bits, each with its place and timing in the
// FIMD_ANIMATION metadata). For a TIFF, before any pixels, the number of
// pages and the pixels that all their directories declare go into
// `progress`, and each page's own before it is read. False, with `reason`
// naming the page, when any page cannot be read or decoded (`pages` then
// holds the ones before it). What the decoders said of pages they still
// gave goes into `warning`. TIFF pages are decoded on `threads` threads
// where the program's own reader takes them.
bool LoadPages(DescriptorStream& stream, FREE_IMAGE_FORMAT fif, bool composed, Pages& pages, Progress& progress,
               std::string& reason, std::string& warning, int threads = 1);

#endif
