/*
 * Decodes a TIFF page from a mapping of the file, and calls `byLibrary` on the rewound stream when
 * the mapping or the decoding yields no picture. The resolution is attached last, whichever way
 * the picture came.
 */
#include "job/tiff_input.h"

#include "files/mapped_file.h"
#include "tiff/exact_resolution.h"
#include "tiff/tiff_reader.h"

#include <algorithm>

Image LoadTiffInput(DescriptorStream& stream, std::uint64_t directory, int threads,
                    const std::function<FIBITMAP*()>& byLibrary) {
  StoredResolution resolution;
  Image picture;
  {
    MappedFile file;
    if (file.Map(stream.Descriptor())) {
      // The watch of the stream's reads sees the page's strips read as
      // they are decoded.
      std::uint64_t counted = 0;
      // Takes `bytes` as a running total and passes on only its growth: reports of 100, 80 and 150
      // count as 100, 0 and 50.
      const auto decoded = [&](std::uint64_t bytes) {
        if (bytes > counted) stream.CountRead(bytes - counted);
        counted = std::max(counted, bytes);
      };
      picture = ReadTiffPage({file.Data(), file.Size()}, directory, threads, resolution, decoded);
    }
  }
  if (!picture) {
    stream.Rewind();
    picture.reset(byLibrary());
  }
  stream.Rewind();
  if (picture) KeepStoredResolution(picture.get(), resolution);
  return picture;
}
