#include "lifeline.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace cpower {

namespace {

// Moves `fd` to a number above the standard streams' (with close-on-exec
// set), closing the old one: with a standard stream closed, the pipe would
// take its number, and the helper would take the lifeline for its input
// or its output. Returns the new number, or -1.
int above_standard_streams(int fd) {
  if (fd > STDERR_FILENO) {
    return fd;
  }
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

}  // namespace

int hand_out_lifeline() {
  // Whatever the calculator inherited names no pipe of its own.
  setenv(kLifelineVariable, "", 1);
  std::array<int, 2> ends{};
  if (pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    return -1;
  }
  for (int& end : ends) {
    end = above_standard_streams(end);
  }
  // The write end closes on exec, so that neither the shell nor the helper
  // holds it; the read end is passed on.
  if (ends[0] < 0 || ends[1] < 0 || fcntl(ends[0], F_SETFD, 0) != 0) {
    for (const int end : ends) {
      if (end >= 0) {
        close(end);
      }
    }
    return -1;
  }
  std::array<char, 16> number{};
  *std::to_chars(number.data(), number.data() + number.size() - 1, ends[0]).ptr = '\0';
  setenv(kLifelineVariable, number.data(), 1);
  return ends[1];
}

int inherited_lifeline() {
  const char* value = std::getenv(kLifelineVariable);
  if (value == nullptr) {
    return -1;
  }
  int fd = -1;
  const char* end = value + std::strlen(value);
  struct stat status = {};
  if (std::from_chars(value, end, fd).ptr != end || fd <= STDERR_FILENO ||
      fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) {
    return -1;
  }
  return fd;
}

}  // namespace cpower
