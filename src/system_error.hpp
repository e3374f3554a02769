// The system's reason for a call that failed, taken where it fails and
// told in the system's own words.
#pragma once

#include <array>
#include <string_view>

namespace cpower {

// On POSIX, errno. On Windows, the system's own error code (GetLastError,
// or the run time's _doserrno, which keeps it), or, where the run time
// refused a call without asking the system (a descriptor that is not
// open), the run time's errno.
struct SystemError {
  int code = 0;
  bool of_run_time = false;  // on Windows: `code` is the run time's errno

  friend bool operator==(const SystemError&, const SystemError&) = default;
};

// Before a C library call whose failure is to be told: forgets what
// earlier calls left behind.
void forget_c_library_error();

// The error of the C library call that has just failed.
SystemError c_library_error();

// Room for the words of one reason.
using ReasonText = std::array<char, 256>;

// The system's words for `error`, in code page 866, with no final period
// or line end; made in `room`. On Linux in English, as the C library gives
// them; on Windows as the system would show them to its user, in the
// user's language, or in English where code page 866 cannot write that.
std::string_view describe(SystemError error, ReasonText& room);

}  // namespace cpower
