// The checksum of every chunk of a PNG held in memory, checked on a thread
// of its own while libpng decodes the file without checking those of the
// critical chunks itself. Reading every byte ahead of the decoder, it also
// brings a mapped file's pages in before the decoder needs them.
#ifndef ZEM_CLI_PNG_CHUNK_CHECK_H
#define ZEM_CLI_PNG_CHUNK_CHECK_H

#include "png/png_reader.h"

#include <thread>

class ChunkCheck {
 public:
  // Starts the check of `bytes`, which must outlive it (may throw
  // std::system_error when no thread can be started).
  explicit ChunkCheck(PngBytes bytes);
  ~ChunkCheck();
  ChunkCheck(const ChunkCheck&) = delete;
  ChunkCheck& operator=(const ChunkCheck&) = delete;

  // Waits for the check: true when every chunk from the first to IEND lies
  // within the file and holds its checksum.
  bool Sound();

 private:
  PngBytes bytes_;
  bool sound_ = false;
  std::thread checker_;
};

// Whether the chunks of `bytes` are sound, as ChunkCheck says, checked on
// the calling thread.
bool ChunksAreSound(PngBytes bytes);

#endif
