#include "lifeline.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace cpower {

namespace {

constexpr std::string_view kInputRead = "read";
constexpr std::string_view kInputFailed = "failed";

// The read end named in the variable, or -1 where it names no pipe above
// the standard streams.
int lifeline_named(std::string_view number) {
  int fd = -1;
  const char* begin = number.data();
  const char* end = begin + number.size();
  struct stat status = {};
  if (number.empty() || std::from_chars(begin, end, fd).ptr != end || fd <= STDERR_FILENO ||
      fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) {
    return -1;
  }
  return fd;
}

}  // namespace

int above_standard_streams(int fd) {
  if (fd > STDERR_FILENO) {
    return fd;
  }
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

bool set_only_value(const char* name, const char* value) {
  return unsetenv(name) == 0 && setenv(name, value, 1) == 0;
}

bool hand_out_lifeline(std::string_view release, bool input_failed, int& write_end) {
  write_end = -1;
  std::array<int, 2> ends{};
  if (pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) == 0) {
    for (int& end : ends) {
      end = above_standard_streams(end);
    }
    // The write end closes on exec, so that neither the shell nor the
    // helper holds it; the read end is passed on.
    if (ends[0] < 0 || ends[1] < 0 || fcntl(ends[0], F_SETFD, 0) != 0) {
      for (const int end : ends) {
        if (end >= 0) {
          close(end);
        }
      }
    } else {
      write_end = ends[1];
    }
  }
  // RELEASE,FD,INPUT, with no FD where there is no pipe. Whatever the
  // calculator inherited is replaced, so that it never names a pipe or a
  // release of someone else's.
  constexpr std::size_t kMostOfTheRest = 32;
  std::array<char, 64> value{};
  if (release.size() > value.size() - kMostOfTheRest) {
    return false;
  }
  char* next = std::ranges::copy(release, value.data()).out;
  *next++ = ',';
  if (write_end >= 0) {
    next = std::to_chars(next, next + 16, ends[0]).ptr;
  }
  *next++ = ',';
  const std::string_view input = input_failed ? kInputFailed : kInputRead;
  *std::ranges::copy(input, next).out = '\0';
  return set_only_value(kLifelineVariable, value.data());
}

HandedOver handed_over() {
  HandedOver handed;
  const char* value = std::getenv(kLifelineVariable);
  if (value == nullptr) {
    return handed;
  }
  handed.by_a_calculator = true;
  const std::string_view text(value);
  const std::size_t first = text.find(',');
  const std::size_t second = first == std::string_view::npos ? first : text.find(',', first + 1);
  if (second == std::string_view::npos) {
    return handed;  // a calculator that names no release: no lifeline of this form either
  }
  handed.with_a_release = true;
  handed.release = text.substr(0, first);
  handed.lifeline = lifeline_named(text.substr(first + 1, second - first - 1));
  handed.input_failed = text.substr(second + 1) == kInputFailed;
  return handed;
}

}  // namespace cpower
