// The bytes one of the program's writers gives, written into memory.
#ifndef ZEM_TESTS_WRITTEN_BYTES_H
#define ZEM_TESTS_WRITTEN_BYTES_H

#include "files/descriptor_stream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fixtures {

// The file `write` writes into a stream over an unnamed file in memory;
// a failure of `write` (false, with its reason) fails the test.
std::vector<std::uint8_t> WrittenBytes(const std::function<bool(DescriptorStream&, std::string&)>& write);

}  // namespace fixtures

#endif
