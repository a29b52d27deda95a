#include "job/gif_check.h"

#include <cstdint>

namespace {

// The file's bytes, read from its start, one block at a time.
class Reader {
 public:
  explicit Reader(DescriptorStream& stream) : stream_(stream) {
    stream_.IO()->seek_proc(stream_.Handle(), 0, SEEK_SET);
  }
  bool Read(unsigned char* bytes, unsigned count) {
    return count == 0 || stream_.IO()->read_proc(bytes, 1, count, stream_.Handle()) == count;
  }
  bool Skip(long count) { return stream_.IO()->seek_proc(stream_.Handle(), count, SEEK_CUR) == 0; }
  // Passes a chain of sub-blocks, each led by its length, up to the empty one.
  bool SkipSubBlocks() {
    unsigned char length = 0;
    while (Read(&length, 1)) {
      if (length == 0) return true;
      if (!Skip(length)) return false;
    }
    return false;
  }

 private:
  DescriptorStream& stream_;
};

unsigned Word(const unsigned char* bytes) { return unsigned(bytes[0]) | unsigned(bytes[1]) << 8; }

long ColourTableBytes(unsigned char packed) { return packed & 0x80 ? 3L << ((packed & 7) + 1) : 0; }

std::string Size(unsigned width, unsigned height) { return std::to_string(width) + " x " + std::to_string(height); }

// Whether the frame `descriptor` (left, top, width, height) lies within
// the screen and has pixels; otherwise `reason` says how it does not.
bool FrameFits(const unsigned char* descriptor, unsigned screenWidth, unsigned screenHeight, int frame,
               std::string& reason) {
  const unsigned left = Word(descriptor), top = Word(descriptor + 2);
  const unsigned width = Word(descriptor + 4), height = Word(descriptor + 6);
  const std::string which = "is a GIF whose frame " + std::to_string(frame) + " ";
  if (width == 0 || height == 0) {
    reason = which + "is " + Size(width, height) + " pixels, which shows nothing; the file is damaged";
    return false;
  }
  if (left + width <= screenWidth && top + height <= screenHeight) return true;
  reason = which + "(" + Size(width, height) + " pixels at " + std::to_string(left) + ", " + std::to_string(top) +
           ") reaches outside its " + Size(screenWidth, screenHeight) +
           " screen; the file is damaged or made to attack image readers";
  return false;
}

}  // namespace

bool GifFramesFitTheScreen(DescriptorStream& stream, std::string& reason) {
  Reader reader(stream);
  unsigned char header[13];
  bool fits = true;
  if (reader.Read(header, sizeof header) && reader.Skip(ColourTableBytes(header[10]))) {
    const unsigned width = Word(header + 6), height = Word(header + 8);
    int frame = 0;
    unsigned char introducer = 0;
    while (fits && reader.Read(&introducer, 1)) {
      unsigned char block[9];
      if (introducer == 0x21) {  // an extension: its label, then its sub-blocks
        if (!reader.Read(block, 1) || !reader.SkipSubBlocks()) break;
      } else if (introducer == 0x2C) {  // a frame: where it lies, its colours, its code size, its data
        if (!reader.Read(block, sizeof block)) break;
        fits = FrameFits(block, width, height, ++frame, reason);
        if (!fits || !reader.Skip(ColourTableBytes(block[8]) + 1) || !reader.SkipSubBlocks()) break;
      } else {
        break;  // the trailer, or bytes no GIF holds
      }
    }
  }
  stream.Rewind();
  return fits;
}
