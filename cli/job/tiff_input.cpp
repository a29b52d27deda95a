#include "job/tiff_input.h"

#include "files/mapped_file.h"
#include "tiff/exact_resolution.h"
#include "tiff/tiff_reader.h"

Image LoadTiffInput(DescriptorStream& stream, std::uint64_t directory, int threads,
                    const std::function<FIBITMAP*()>& byLibrary) {
  StoredResolution resolution;
  Image picture;
  {
    MappedFile file;
    if (file.Map(stream.Descriptor())) {
      picture.reset(ReadTiffPage({file.Data(), file.Size()}, directory, threads, resolution));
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
