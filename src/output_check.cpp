/*
 * Empties the Output into the C stream, then flushes the stream, so the earliest failure's reason
 * wins.
 */
#include "output_check.hpp"

#include <cstdio>
#include <optional>

namespace cpower {

std::optional<SystemError> check_output(Output& output, std::FILE* file) {
  output.flush();
  std::optional<SystemError> failure = output.failure();
  forget_c_library_error();
  if (std::fflush(file) != 0) {
    const SystemError error = c_library_error();
    failure = failure.value_or(error);
  } else if (std::ferror(file) != 0) {
    // The flag carries no reason, so an empty error stands in.
    failure = failure.value_or(SystemError{});
  }
  return failure;
}

}  // namespace cpower
