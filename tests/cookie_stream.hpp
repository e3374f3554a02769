// C streams made of functions (glibc's fopencookie), for the tests: what a
// pipe, a disk or a terminal would give or take, failures included.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <utility>

namespace cpower::test_streams {

// A C stream of what `read(buffer, size)` gives it, a piece a call, as a
// pipe or a disk gives its bytes to the C library; `read` returns -1 with
// errno set for a read that fails. Its buffer is as large as standard
// input's.
template <typename Read>
std::FILE* reading_stream(Read read) {
  cookie_io_functions_t functions{};
  functions.read = [](void* cookie, char* buffer, std::size_t size) -> ssize_t {
    return (*static_cast<Read*>(cookie))(buffer, size);
  };
  functions.close = [](void* cookie) {
    delete static_cast<Read*>(cookie);  // NOLINT(cppcoreguidelines-owning-memory)
    return 0;
  };
  std::FILE* file = fopencookie(new Read(std::move(read)), "r", functions);
  std::setvbuf(file, nullptr, _IOFBF, std::size_t{1} << 16U);
  return file;
}

// A C stream that hands what is written to `write(data, size)`, which
// returns how much it took, or -1 with errno set.
template <typename Write>
std::FILE* writing_stream(Write write) {
  cookie_io_functions_t functions{};
  functions.write = [](void* cookie, const char* data, std::size_t size) -> ssize_t {
    return (*static_cast<Write*>(cookie))(data, size);
  };
  functions.close = [](void* cookie) {
    delete static_cast<Write*>(cookie);  // NOLINT(cppcoreguidelines-owning-memory)
    return 0;
  };
  return fopencookie(new Write(std::move(write)), "w", functions);
}

}  // namespace cpower::test_streams
