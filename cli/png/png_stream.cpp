/*
 * Codes a picture's rows as one zlib stream made of separately deflated pieces. DeflateRows splits
 * the rows into segments, starts workers that claim them through SegmentQueue, and itself takes
 * the finished ones in order, writes them and joins their checksums. CodeSegment filters and
 * deflates one segment, filtering the rows before it again for its dictionary, so that it needs no
 * other segment's output. With no worker running, the calling thread codes each segment itself
 * just before writing it.
 */
#include "png/png_stream.h"

#include "png/png_filter.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

const std::size_t kSegmentBytes = std::size_t(1) << 19;
const std::size_t kWindow = 32768;  // deflate's reach back, and so a segment's dictionary
const int kLevel = 5;  // with the filters, no larger than libpng's default level 6 gives, in two thirds of the time

// adler and rawBytes cover the segment's own filtered bytes before deflating, without the
// dictionary, which is what joining the checksums needs.
struct Segment {
  std::vector<std::uint8_t> coded;
  uLong adler = 1;
  std::size_t rawBytes = 0;
  bool done = false, failed = false;
};

// Deflates `size` bytes at `data` (after `dictionary` bytes before it,
// when any) into `coded`, ending with a sync flush, or the stream's end
// when `last`.
bool Deflate(const std::uint8_t* data, std::size_t size, std::size_t dictionary, bool last,
             std::vector<std::uint8_t>& coded) {
  z_stream z{};
  // Window bits of -15 give raw deflate, with no header or checksum of its own, so the pieces can
  // be joined end to end.
  if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) return false;
  bool good = dictionary == 0 || deflateSetDictionary(&z, data - dictionary, uInt(dictionary)) == Z_OK;
  coded.resize(deflateBound(&z, uLong(size)) + 64);
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = uInt(size);
  z.next_out = coded.data();
  z.avail_out = uInt(coded.size());
  while (good) {
    const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    // A sync flush is known to be complete only when output room is left over; a full buffer may
    // mean more is pending, so it is doubled and deflate called again.
    if (last ? status == Z_STREAM_END : (status == Z_OK && z.avail_out > 0)) break;
    if (status != Z_OK && status != Z_BUF_ERROR) {
      good = false;
      break;
    }
    const std::size_t used = coded.size() - z.avail_out;
    coded.resize(coded.size() * 2);
    z.next_out = coded.data() + used;
    z.avail_out = uInt(coded.size() - used);
  }
  coded.resize(coded.size() - z.avail_out);
  deflateEnd(&z);
  return good;
}

// Segment k: its rows filtered, after those whose filtered bytes are its
// dictionary, and deflated.
void CodeSegment(FIBITMAP* picture, const PngLayout& layout, std::uint32_t k, Segment& segment) {
  const std::uint32_t rows = SegmentRows(layout.rowBytes);
  const std::size_t filtered = layout.rowBytes + 1;
  const std::uint32_t first = k * rows, end = std::min(layout.height, first + rows);
  // Rounded up to whole rows: with 3000-byte rows, filtered is 3001 and 11 rows give 33011 bytes,
  // of which the last 32768 serve as the dictionary. Segment 1 then starts at row 174 and filters
  // from row 163.
  const std::uint32_t dictionaryRows = std::uint32_t((kWindow + filtered - 1) / filtered);
  const std::uint32_t from = first > dictionaryRows ? first - dictionaryRows : 0;
  std::vector<std::uint8_t> above(layout.rowBytes, 0), row(layout.rowBytes), out(std::size_t(end - from) * filtered);
  // Filtering looks at the row above, so the first row needs its real neighbour; only the
  // picture's top row is filtered against zeros.
  if (from > 0) PngRow(picture, layout, from - 1, above.data());
  const bool adaptive = !layout.palette && layout.bitDepth >= 8;
  for (std::uint32_t y = from; y < end; ++y) {
    PngRow(picture, layout, y, row.data());
    FilterRow(row.data(), above.data(), layout.rowBytes, layout.pixelBytes, adaptive, &out[(y - from) * filtered]);
    above.swap(row);
  }
  const std::size_t before = std::size_t(first - from) * filtered;
  const std::uint8_t* own = out.data() + before;
  segment.rawBytes = out.size() - before;
  segment.adler = adler32(adler32(0, nullptr, 0), own, uInt(segment.rawBytes));
  segment.failed = !Deflate(own, segment.rawBytes, std::min(before, kWindow), end == layout.height, segment.coded);
}

// An exception leaving a worker thread would end the program, so a lack of memory becomes a failed
// segment, which is still marked done and lets Take return.
void CodeSafely(FIBITMAP* picture, const PngLayout& layout, std::uint32_t k, Segment& segment) {
  try {
    CodeSegment(picture, layout, k, segment);
  } catch (const std::bad_alloc&) { segment.failed = true; }
}

// The zlib header of a stream deflated at kLevel with a 32 KB window.
void PutHeader(std::uint8_t header[2]) {
  header[0] = 0x78;
  // The low bits make the two bytes together a multiple of 31, as zlib demands: 0x785E is 30814,
  // or 31 * 994.
  header[1] = kLevel >= 7 ? 0xDA : kLevel == 6 ? 0x9C : kLevel >= 2 ? 0x5E : 0x01;
}

// Segments handed to threads in order, at most a few per thread ahead of
// the one written next.
class SegmentQueue {
 public:
  SegmentQueue(std::uint32_t count, int threads) : segments_(count), ahead_(std::uint32_t(threads) * 2) {}

  void Work(FIBITMAP* picture, const PngLayout& layout) {
    for (;;) {
      std::uint32_t k;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // With ahead_ 8 and nothing taken yet, segments 0 to 7 may be claimed and the next claim
        // waits for Take(0); this bounds the coded segments held in memory.
        changed_.wait(lock, [&] { return stop_ || next_ >= segments_.size() || next_ < written_ + ahead_; });
        if (stop_ || next_ >= segments_.size()) return;
        k = next_++;
      }
      Segment made;
      CodeSafely(picture, layout, k, made);
      std::lock_guard<std::mutex> lock(mutex_);
      segments_[k] = std::move(made);
      segments_[k].done = true;
      changed_.notify_all();
    }
  }

  // Waits for segment k and hands it over.
  Segment Take(std::uint32_t k) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return segments_[k].done; });
    Segment segment = std::move(segments_[k]);
    segments_[k] = Segment{};
    written_ = k + 1;
    changed_.notify_all();
    return segment;
  }

  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Segment> segments_;
  std::uint32_t ahead_, next_ = 0, written_ = 0;
  bool stop_ = false;
};

}  // namespace

std::uint32_t SegmentRows(std::size_t rowBytes) {
  return std::uint32_t(std::max<std::size_t>(1, kSegmentBytes / (rowBytes + 1)));
}

bool DeflateRows(FIBITMAP* picture, const PngLayout& layout, int threads,
                 const std::function<bool(const std::uint8_t* bytes, std::size_t size)>& write,
                 const std::function<void(double share)>& written, std::string& reason) {
  const std::uint32_t rows = SegmentRows(layout.rowBytes);
  // Rounded up so that a short last segment counts: 1000 rows at 174 a segment make 6, the last of
  // 130 rows.
  const std::uint32_t count = (layout.height + rows - 1) / rows;
  const int helpers = std::min<int>(std::max(threads, 1), int(count)) - 1;
  SegmentQueue queue(count, helpers + 1);
  std::vector<std::thread> workers;
  for (int i = 0; i < helpers; ++i) {
    try {
      workers.emplace_back([&] { queue.Work(picture, layout); });
    } catch (const std::exception&) {
      break;  // fewer threads code it, to the same bytes
    }
  }
  std::uint8_t header[2];
  PutHeader(header);
  bool good = write(header, 2);
  uLong adler = adler32(0, nullptr, 0);
  for (std::uint32_t k = 0; k < count && good; ++k) {
    Segment segment;
    if (workers.empty()) {
      CodeSafely(picture, layout, k, segment);
    } else {
      segment = queue.Take(k);
    }
    if (segment.failed) {
      reason = "there is not enough memory to write the PNG";
      good = false;
      break;
    }
    adler = adler32_combine(adler, segment.adler, z_off_t(segment.rawBytes));
    good = write(segment.coded.data(), segment.coded.size());
    if (good && written) written(double(k + 1) / count);
  }
  if (good) {
    // zlib stores the Adler-32 checksum with its most significant byte first.
    const std::uint8_t trailer[4] = {std::uint8_t(adler >> 24), std::uint8_t(adler >> 16), std::uint8_t(adler >> 8),
                                     std::uint8_t(adler)};
    good = write(trailer, 4);
  }
  // The workers use queue by reference, so they must be joined before it goes. Stop comes first,
  // to wake those still waiting for their turn after an early failure.
  queue.Stop();
  for (std::thread& worker : workers) worker.join();
  return good;
}
