#include "tiff/lzw_coder.h"

#include <cstring>
#include <memory>

namespace {

const unsigned kClear = 256, kEnd = 257, kFirstFree = 258;
const unsigned kLastBeforeClear = 4093;  // the table is started afresh once this entry is added
const unsigned kMinBits = 9;

}  // namespace

// String (code, next byte) -> its code. An entry holds the string's key,
// code << 8 | byte (20 bits), above its own code (12 bits); 0 is empty,
// no entry having a code below 258. 32768 entries hold the at most 3836
// strings of a table at under an eighth full, so that most look-ups take
// one probe; a table is emptied by clearing the entries it filled alone.
class LzwStrings {
 public:
  LzwStrings() { std::memset(slots_, 0, sizeof slots_); }
  void Clear() {
    for (unsigned i = 0; i < filled_; ++i) slots_[used_[i]] = 0;
    filled_ = 0;
  }

  // The code of `key`, or 0; `slot` is left where it would be added.
  unsigned Find(std::uint32_t key, unsigned& slot) const {
    slot = Hash(key);
    for (;;) {
      const std::uint32_t entry = slots_[slot];
      if (entry == 0) return 0;
      if (entry >> 12 == key) return entry & 0xFFF;
      slot = (slot + 1) & (kSlots - 1);
    }
  }
  void Add(unsigned slot, std::uint32_t key, unsigned code) {
    slots_[slot] = key << 12 | code;
    used_[filled_++] = std::uint16_t(slot);
  }

 private:
  static const unsigned kBits = 15, kSlots = 1u << kBits;
  static unsigned Hash(std::uint32_t key) { return (key * 2654435761u) >> (32 - kBits); }
  std::uint32_t slots_[kSlots];
  std::uint16_t used_[4096];
  unsigned filled_ = 0;
};

namespace {

// At most 12 bits a code, one code a byte and two more, and a Clear code
// for every 3836 others.
std::size_t MostBytes(std::size_t count) { return (count + 2) * 3 / 2 + count / 2048 + 16; }

// Codes written from the most significant bit, four bytes at a time, into
// room for the most a strip can take.
class CodeWriter {
 public:
  explicit CodeWriter(std::uint8_t* room) : start_(room), at_(room) {}
  void Put(unsigned code) {
    pending_ = pending_ << bits | code;
    pendingBits_ += bits;
    if (pendingBits_ >= 32) {
      pendingBits_ -= 32;
      const auto word = std::uint32_t(pending_ >> pendingBits_);
      at_[0] = std::uint8_t(word >> 24);
      at_[1] = std::uint8_t(word >> 16);
      at_[2] = std::uint8_t(word >> 8);
      at_[3] = std::uint8_t(word);
      at_ += 4;
    }
  }
  // The bytes written, the last padded with zero bits.
  std::size_t Finish() {
    for (; pendingBits_ >= 8; pendingBits_ -= 8) *at_++ = std::uint8_t(pending_ >> (pendingBits_ - 8));
    if (pendingBits_ > 0) *at_++ = std::uint8_t(pending_ << (8 - pendingBits_));
    pendingBits_ = 0;
    return std::size_t(at_ - start_);
  }
  unsigned bits = kMinBits;

 private:
  std::uint8_t* start_;
  std::uint8_t* at_;
  std::uint64_t pending_ = 0;
  unsigned pendingBits_ = 0;
};

// After entry `next` - 1 is added (as a reader adds one for every code but
// a table's first): a fresh table once entry 4093 is in, or the next width
// once the codes outgrow this one.
void AfterAdding(unsigned& next, CodeWriter& out, LzwStrings* strings) {
  if (next == kLastBeforeClear + 1) {
    out.Put(kClear);
    if (strings) strings->Clear();
    next = kFirstFree;
    out.bits = kMinBits;
  } else if (next > (1u << out.bits) - 1) {
    ++out.bits;
  }
}

}  // namespace

LzwCoder::LzwCoder() = default;
LzwCoder::~LzwCoder() = default;

void LzwCoder::Code(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint8_t>& coded) {
  if (!strings_) strings_.reset(new LzwStrings);
  if (roomBytes_ < MostBytes(count)) {
    room_.reset();
    roomBytes_ = 0;
    room_.reset(new std::uint8_t[MostBytes(count)]);
    roomBytes_ = MostBytes(count);
  }
  LzwStrings* strings = strings_.get();
  strings->Clear();
  CodeWriter out(room_.get());
  out.Put(kClear);
  unsigned current = bytes[0], next = kFirstFree;
  for (std::size_t i = 1; i < count; ++i) {
    const std::uint32_t key = current << 8 | bytes[i];
    unsigned slot;
    const unsigned found = strings->Find(key, slot);
    if (found != 0) {
      current = found;
      continue;
    }
    out.Put(current);
    strings->Add(slot, key, next++);
    current = bytes[i];
    AfterAdding(next, out, strings);
  }
  // The reader adds an entry for the last code too, and reads End of
  // Information at the width that entry leaves.
  out.Put(current);
  ++next;
  AfterAdding(next, out, nullptr);
  out.Put(kEnd);
  coded.insert(coded.end(), room_.get(), room_.get() + out.Finish());
}
