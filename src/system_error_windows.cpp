#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <tuple>

#include "cp866_unicode.hpp"
#include "system_error.hpp"

namespace cpower {

namespace {

// The code page 866 byte of a Unicode character, or nothing where it has
// none.
std::optional<char> cp866_of(wchar_t code) {
  if (code < 0x80) {
    return static_cast<char>(code);
  }
  for (std::size_t i = 0; i < kCp866UpperHalf.size(); ++i) {
    if (kCp866UpperHalf[i] == code) {
      return static_cast<char>(0x80 + i);
    }
  }
  return std::nullopt;
}

// The system's message for `code` in `language` (0: the user's, as
// FormatMessage looks for it), in code page 866 in `room`, without its
// final period and line end. Empty where the system has none in that
// language, or where code page 866 cannot write it.
std::string_view message_in(DWORD language, DWORD code, ReasonText& room) {
  std::array<wchar_t, std::tuple_size_v<ReasonText>> wide{};
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                     language, wide.data(), static_cast<DWORD>(wide.size()), nullptr);
  std::size_t size = 0;
  for (DWORD i = 0; i < length; ++i) {
    const std::optional<char> byte = cp866_of(wide[i]);
    if (!byte) {
      return {};
    }
    room[size++] = *byte;
  }
  while (size > 0 && std::string_view(" .\r\n").find(room[size - 1]) != std::string_view::npos) {
    --size;
  }
  return {room.data(), size};
}

}  // namespace

void forget_c_library_error() {
  errno = 0;
  _doserrno = 0;
}

// The run time keeps the system's code of a call that reached the system;
// one it refused by itself leaves that 0.
SystemError c_library_error() {
  if (_doserrno != 0) {
    return {static_cast<int>(_doserrno)};
  }
  return {errno, true};
}

// The system's message in the user's language, as FormatMessage gives it
// to any program, without its final period and line end. Where code page
// 866 cannot write it (Greek, Japanese), the system's message for English,
// that of the United States or else of any English; where there is none,
// the code.
std::string_view describe(SystemError error, ReasonText& room) {
  if (error.of_run_time) {
    return std::strerror(error.code);
  }
  for (const DWORD language : {DWORD{0}, DWORD{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)},
                               DWORD{MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL)}}) {
    if (const std::string_view message = message_in(language, static_cast<DWORD>(error.code), room);
        !message.empty()) {
      return message;
    }
  }
  // A code the system has no words for.
  const int made = std::snprintf(room.data(), room.size(), "Windows error %d", error.code);
  return {room.data(), static_cast<std::size_t>(made > 0 ? made : 0)};
}

}  // namespace cpower
