// libtiff handles over the image library's I/O callbacks and over memory:
// a TIFF written through one reads back through the other, and each
// handle's errors reach its own list, not libtiff's process-wide handler,
// however many threads open handles at once.
#include "files/descriptor_stream.h"
#include "files/tiff_handle.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <tiffio.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

// Writes a tiny grey TIFF through one kind of handle and reads it back through two others, then
// opens broken files on several threads to see where libtiff's errors go. The writer and the
// checker share one formula for the samples, so neither needs a stored copy of the picture. The
// second test swaps in a counting process-wide error handler and puts the old one back after its
// threads have ended.
const std::uint32_t kWidth = 5, kHeight = 3;

// The 15 values are distinct and none is zero: the column adds at most 28, less than the 40
// between rows, and the largest, at row 2, column 4, is 80 + 28 + 1 = 109.
std::uint8_t Sample(std::uint32_t row, std::uint32_t column) { return std::uint8_t(row * 40 + column * 7 + 1); }

// Writes a grey picture of kWidth x kHeight through `tiff`, and closes it.
bool WriteGrey(TIFF* tiff) {
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kHeight);
  bool written = true;
  for (std::uint32_t row = 0; row < kHeight; ++row) {
    std::uint8_t line[kWidth];
    for (std::uint32_t column = 0; column < kWidth; ++column) line[column] = Sample(row, column);
    // After the first row that fails, no further row is written. TIFFClose still has data and the
    // directory to put out, and its failures are not in the result; they have to be looked for in
    // the handle's error text.
    written = written && TIFFWriteScanline(tiff, line, row, 0) == 1;
  }
  TIFFClose(tiff);
  return written;
}

void ExpectGrey(TIFF* tiff) {
  ASSERT_NE(tiff, nullptr);
  std::uint32_t width = 0, height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  // The size must hold before any row is read, since libtiff fills a whole scanline and the buffer
  // has room for kWidth bytes. A failed ASSERT leaves this function but not the test that called
  // it.
  ASSERT_EQ(width, kWidth);
  ASSERT_EQ(height, kHeight);
  for (std::uint32_t row = 0; row < kHeight; ++row) {
    std::uint8_t line[kWidth];
    ASSERT_EQ(TIFFReadScanline(tiff, line, row, 0), 1);
    for (std::uint32_t column = 0; column < kWidth; ++column) EXPECT_EQ(line[column], Sample(row, column));
  }
}

// Atomic because libtiff calls the handler on whichever thread meets the error.
std::atomic<int> processWideErrors{0};
void CountError(const char*, const char*, va_list) { ++processWideErrors; }

TEST(TiffHandle, WritesThroughTheLibrarysCallbacksAndReadsBackFromMemoryAndFromThem) {
  const int fd = memfd_create("tiff", 0);
  ASSERT_GE(fd, 0);
  DescriptorStream stream(fd, "w+b");
  LibraryFile file{stream.IO(), stream.Handle()};
  TiffErrors written;
  ASSERT_TRUE(WriteGrey(OpenTiff(file, "w", written)));
  EXPECT_EQ(written.text, "");
  // The size and the bytes below are taken from the descriptor itself, past the stream, so what
  // was written must have reached it first.
  ASSERT_TRUE(stream.Flush());

  MemoryFile memory;
  memory.bytes.resize(std::size_t(lseek(fd, 0, SEEK_END)));
  ASSERT_EQ(pread(fd, memory.bytes.data(), memory.bytes.size(), 0), ssize_t(memory.bytes.size()));
  TiffErrors fromMemory;
  const OwnedTiff inMemory(OpenTiff(memory, "r", fromMemory));
  ExpectGrey(inMemory.get());
  EXPECT_EQ(fromMemory.text, "");

  // The lseek above left the descriptor at the end of the file; pread did not move it.
  ASSERT_TRUE(stream.Rewind());
  TiffErrors fromFile;
  // The "m" turns off libtiff's memory mapping, so the file's bytes come through the read
  // callbacks.
  const OwnedTiff onFile(OpenTiff(file, "rm", fromFile));
  ExpectGrey(onFile.get());
  EXPECT_EQ(fromFile.text, "");
  close(fd);
}

TEST(TiffHandle, EachHandleKeepsItsOwnErrorsOnEveryThread) {
  const TIFFErrorHandler before = TIFFSetErrorHandler(CountError);
  processWideErrors = 0;
  // Each thread's files start with a bad magic number of its own, which
  // libtiff's error names.
  const int threads = 4, opens = 200;
  // Sized before the threads start and never resized, with each thread writing its own element
  // alone, so no lock is needed.
  std::vector<std::string> faults(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([t, &faults] {
      // Thread 2 has 0x1002, stored as the bytes 02 10 and named in the error as 4098. Finding
      // another thread's number in the text would show that errors had crossed between handles.
      const std::uint16_t magic = std::uint16_t(0x1000 + t);
      const std::string own = "bad magic number " + std::to_string(magic) + " ";
      for (int i = 0; i < opens && faults[t].empty(); ++i) {
        MemoryFile garbage;
        garbage.bytes = {std::uint8_t(magic), std::uint8_t(magic >> 8), 42, 0, 8, 0, 0, 0};
        TiffErrors errors;
        if (TIFF* tiff = OpenTiff(garbage, "r", errors)) {
          TIFFClose(tiff);
          faults[t] = "opened";
        } else if (errors.text.rfind("memory: ", 0) != 0 || errors.text.find(own) == std::string::npos ||
                   errors.text.find("; ") != std::string::npos) {
          faults[t] = errors.text;
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  TIFFSetErrorHandler(before);
  for (int t = 0; t < threads; ++t) EXPECT_EQ(faults[t], "") << "thread " << t;
  EXPECT_EQ(processWideErrors, 0);
}

}  // namespace
