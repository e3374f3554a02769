// What the tests meet on this system. C streams that read what a function
// gives: the Windows run time makes no stream of functions, so what the function gives
// is written into a temporary file first, which is then read from its
// start through the run time's own buffer, as standard input is.
#pragma once

#include <sys/types.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace cpower::test_system {

inline constexpr const char* kNoFailingReads =
    "the Windows run time makes no C stream of functions, whose read could be made to fail";
inline constexpr const char* kNoBillionBytes =
    "a billion bytes would be written to a temporary file before they are read";

// Whether a result is the double expected, to the bit, but for the sign
// and payload of a NaN, which are no fixed bits here: the 32-bit build
// returns doubles in the x87 registers, whose load quiets a signalling
// NaN, and the run time's libm gives NaNs of its own, so that a product of
// two NaNs keeps whichever the compiler put first.
inline bool same_result(double result, double expected) {
  return std::bit_cast<std::uint64_t>(result) == std::bit_cast<std::uint64_t>(expected) ||
         (std::isnan(result) && std::isnan(expected));
}

}  // namespace cpower::test_system

namespace cpower::test_streams {

// A C stream of what `read(buffer, size)` gives, up to its end; nullptr
// where `read` fails, which this stream cannot pass on, or where the
// temporary file cannot be made.
template <typename Read>
std::FILE* reading_stream(Read read) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) {
    return nullptr;
  }
  std::vector<char> buffer(std::size_t{1} << 16U);
  for (ssize_t size = read(buffer.data(), buffer.size()); size != 0;
       size = read(buffer.data(), buffer.size())) {
    if (size < 0) {
      std::fclose(file);
      return nullptr;
    }
    std::fwrite(buffer.data(), 1, static_cast<std::size_t>(size), file);
  }
  if (std::fseek(file, 0, SEEK_SET) != 0 ||
      std::setvbuf(file, nullptr, _IOFBF, std::size_t{1} << 16U) != 0) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

}  // namespace cpower::test_streams
