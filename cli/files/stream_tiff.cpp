/*
 * Lets libtiff read a TIFF through a DescriptorStream. The stream itself is the client handle, and
 * the reading, seeking and size callbacks cast it back and use its FreeImageIO procedures, so they
 * all share its one position. Writing, closing and mapping are stubs: closing the TIFF leaves the
 * stream open.
 */
#include "files/stream_tiff.h"

#include <cstdio>

namespace {

tmsize_t ReadBytes(thandle_t handle, void* buffer, tmsize_t size) {
  auto* stream = static_cast<DescriptorStream*>(handle);
  return tmsize_t(stream->IO()->read_proc(buffer, 1, unsigned(size), stream->Handle()));
}
tmsize_t WriteNothing(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekTo(thandle_t handle, toff_t offset, int origin) {
  auto* stream = static_cast<DescriptorStream*>(handle);
  FreeImageIO* io = stream->IO();
  // A larger offset would turn negative in the cast to long.
  if (offset > toff_t(0x7fffffffffffffffLL)) return toff_t(-1);
  if (io->seek_proc(stream->Handle(), long(offset), origin) != 0) return toff_t(-1);
  return toff_t(io->tell_proc(stream->Handle()));
}
int CloseNothing(thandle_t) { return 0; }
toff_t SizeOf(thandle_t handle) {
  auto* stream = static_cast<DescriptorStream*>(handle);
  FreeImageIO* io = stream->IO();
  const long at = io->tell_proc(stream->Handle());
  io->seek_proc(stream->Handle(), 0, SEEK_END);
  const long size = io->tell_proc(stream->Handle());
  // Puts the position back, so that asking the size does not move the next read.
  io->seek_proc(stream->Handle(), at, SEEK_SET);
  return toff_t(size < 0 ? 0 : size);
}
int MapNothing(thandle_t, void**, toff_t*) { return 0; }
void UnmapNothing(thandle_t, void*, toff_t) {}

}  // namespace

StreamTiff OpenStreamTiff(DescriptorStream& stream) {
  stream.Rewind();
  // "m": no memory mapping of the file.
  return StreamTiff(TIFFClientOpen("input", "rm", &stream, ReadBytes, WriteNothing, SeekTo, CloseNothing, SizeOf,
                                   MapNothing, UnmapNothing));
}
