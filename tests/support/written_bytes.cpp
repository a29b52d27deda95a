/*
 * Lets a writer fill a memory-backed descriptor through a stream, then measures and reads back the
 * result.
 */
#include "support/written_bytes.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace fixtures {

std::vector<std::uint8_t> WrittenBytes(const std::function<bool(DescriptorStream&, std::string&)>& write) {
  const int fd = memfd_create("written", 0);
  std::vector<std::uint8_t> bytes;
  std::string reason;
  {
    DescriptorStream stream(fd, "w+b");
    EXPECT_TRUE(write(stream, reason)) << reason;
    // Buffered bytes must reach the descriptor before its size is taken.
    stream.Flush();
  }
  const off_t size = lseek(fd, 0, SEEK_END);
  bytes.resize(std::size_t(size));
  // pread takes its own offset, so lseek's move to the end does no harm.
  EXPECT_EQ(pread(fd, bytes.data(), bytes.size(), 0), ssize_t(size));
  close(fd);
  return bytes;
}

}  // namespace fixtures
