#include "output_check.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

namespace cpower {

namespace {

// What closing a duplicate of `file`'s descriptor reports, or 0; where no
// descriptor is left for a duplicate, there is nothing to tell.
int close_time_error(std::FILE* file) {
  const int copy = dup(fileno(file));
  if (copy < 0) {
    return 0;
  }
  return close(copy) == 0 ? 0 : errno;
}

}  // namespace

void OutputCheck::failed(int error) {
  if (!failed_) {
    failed_ = true;
    first_error_ = error;
  }
}

std::optional<int> OutputCheck::finish() {
  if (std::fflush(file_) != 0) {
    failed(errno);
  } else if (std::ferror(file_) != 0) {
    failed(0);
  }
  if (!failed_) {
    if (const int error = close_time_error(file_); error != 0) {
      failed(error);
    }
  }
  return failed_ ? std::optional<int>(first_error_) : std::nullopt;
}

}  // namespace cpower
