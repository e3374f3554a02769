#include <cerrno>
#include <cstring>
#include <string_view>

#include "system_error.hpp"

namespace cpower {

void forget_c_library_error() { errno = 0; }

SystemError c_library_error() { return {errno}; }

// The C library's words, in English: the program never sets its locale.
std::string_view describe(SystemError error, ReasonText& /*room*/) {
  return std::strerror(error.code);
}

}  // namespace cpower
