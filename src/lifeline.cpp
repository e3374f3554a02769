#include "lifeline.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace cpower {

void hand_out_lifeline() {
  std::array<int, 2> ends{};
  // The write end closes on exec, so that neither the shell nor the helper
  // holds it; the read end is passed on.
  if (pipe2(ends.data(), O_CLOEXEC) != 0 || fcntl(ends[0], F_SETFD, 0) != 0) {
    return;
  }
  std::array<char, 16> number{};
  *std::to_chars(number.data(), number.data() + number.size() - 1, ends[0]).ptr = '\0';
  setenv(kLifelineVariable, number.data(), 1);
}

int inherited_lifeline() {
  const char* value = std::getenv(kLifelineVariable);  // NOLINT(concurrency-mt-unsafe)
  if (value == nullptr) {
    return -1;
  }
  int fd = -1;
  const char* end = value + std::strlen(value);
  struct stat status = {};
  if (std::from_chars(value, end, fd).ptr != end || fd < 0 || fstat(fd, &status) != 0 ||
      !S_ISFIFO(status.st_mode)) {
    return -1;
  }
  return fd;
}

}  // namespace cpower
