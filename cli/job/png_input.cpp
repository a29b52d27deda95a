#include "job/png_input.h"

#include "files/mapped_file.h"
#include "job/library_messages.h"
#include "png/png_reader.h"

#include <algorithm>

namespace {

// The library's reading of the header, when it had nothing to say of it
// (what it says, it says again as it reads the whole file).
Image QuietHeader(PngBytes bytes) {
  QuietLibrary quiet;
  Image header = PngLibraryHeader(bytes);
  return quiet.Heard() ? nullptr : std::move(header);
}

}  // namespace

Image LoadPngInput(DescriptorStream& stream, int threads, const std::function<FIBITMAP*()>& byLibrary) {
  Image picture;
  {
    MappedFile file;
    if (file.Map(stream.Descriptor())) {
      const PngBytes bytes{file.Data(), file.Size()};
      const Image header = QuietHeader(bytes);
      // The watch of the stream's reads sees the file read as it is decoded.
      std::uint64_t counted = 0;
      const auto decoded = [&](std::uint64_t read) {
        if (read > counted) stream.CountRead(read - counted);
        counted = std::max(counted, read);
      };
      if (header) picture = ReadPng(bytes, header.get(), threads, decoded);
    }
  }
  if (!picture) {
    stream.Rewind();
    picture.reset(byLibrary());
  }
  stream.Rewind();
  return picture;
}
