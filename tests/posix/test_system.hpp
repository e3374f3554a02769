// What the tests meet on this system. C streams that read what a function
// gives: glibc's streams made of functions (cookie_stream.hpp), which pass
// a failed read on as a pipe or a disk would.
#pragma once

#include <bit>
#include <cstdint>

#include "cookie_stream.hpp"

namespace cpower::test_system {

// Why no read of such a stream can fail, or nullptr where one can.
inline constexpr const char* kNoFailingReads = nullptr;
// Why no stream of a billion bytes can be read here, or nullptr.
inline constexpr const char* kNoBillionBytes = nullptr;

// Whether a result is the double expected, to the bit: a NaN's sign and
// payload too.
inline bool same_result(double result, double expected) {
  return std::bit_cast<std::uint64_t>(result) == std::bit_cast<std::uint64_t>(expected);
}

}  // namespace cpower::test_system
