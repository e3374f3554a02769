// The console on Linux: a terminal shows the program's code page 866 texts
// in the character set of the user's locale.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string_view>

#include "output_check.hpp"
#include "platform.hpp"
#include "terminal_charset.hpp"
#include "texts.hpp"

namespace cpower {

void TerminalOutput::do_flush() {
  forget_c_library_error();
  if (std::fflush(file_) != 0) {
    failed(c_library_error());
  }
}

std::size_t TerminalOutput::show(std::string_view cp866) {
  forget_c_library_error();
  if (charset_.is_identity()) {
    const std::size_t written = std::fwrite(cp866.data(), 1, cp866.size(), file_);
    if (written != cp866.size()) {
      failed(c_library_error());
    }
    return written;
  }
  constexpr std::size_t kChunk = 256;
  std::array<char, kChunk * TerminalCharset::kMaxForm> converted{};
  for (std::size_t done = 0; done < cp866.size(); done += kChunk) {
    const std::size_t length = charset_.convert(cp866.substr(done, kChunk), converted.data());
    if (std::fwrite(converted.data(), 1, length, file_) != length) {
      failed(c_library_error());
      return done;
    }
  }
  return cp866.size();
}

namespace {

// The terminal that `fd` is, by its device number, or nothing for a file
// or a pipe.
std::optional<dev_t> terminal_of(int fd) {
  struct stat status = {};
  if (isatty(fd) == 0 || fstat(fd, &status) != 0) {
    return std::nullopt;
  }
  return status.st_rdev;
}

}  // namespace

Console::Console() {
  Output* err = &plain_err_;
  const std::optional<dev_t> out_terminal = terminal_of(STDOUT_FILENO);
  const std::optional<dev_t> err_terminal = terminal_of(STDERR_FILENO);
  if (out_terminal || err_terminal) {
    const TerminalCharset charset = TerminalCharset::of_user_locale();
    const std::optional<dev_t> in_terminal = terminal_of(STDIN_FILENO);
    termios input_mode{};
    const bool echoes = in_terminal && tcgetattr(STDIN_FILENO, &input_mode) == 0 &&
                        (input_mode.c_lflag & static_cast<tcflag_t>(ECHO)) != 0;
    out_line_.echoes_input = echoes && in_terminal == out_terminal;
    err_line_.echoes_input = echoes && in_terminal == err_terminal;
    if (out_terminal) {
      out_ = &shown_.out.emplace(stdout, charset, out_line_);
      constexpr std::string_view request = texts::press_any_key.view();
      static_assert(request.size() * TerminalCharset::kMaxForm < sizeof pause_request_);
      pause_request_[charset.convert(request, pause_request_.data())] = '\0';
    }
    if (err_terminal) {
      ScreenLine& line = err_terminal == out_terminal ? out_line_ : err_line_;
      err = &shown_.err.emplace(stderr, charset, line);
    }
  }
  screen_ = Screen(*out_, *err);
}

// Closing a duplicate of the descriptor reports what the file system kept
// for a close (a file on NFS); where no descriptor is left for a
// duplicate, there is nothing to tell.
std::optional<SystemError> Console::finish() {
  if (std::optional<SystemError> failure = check_output(*out_, stdout)) {
    return failure;
  }
  const int copy = fcntl(fileno(stdout), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    return std::nullopt;
  }
  forget_c_library_error();
  if (close(copy) == 0) {
    return std::nullopt;
  }
  return c_library_error();
}

bool input_is_a_terminal_without_lines() {
  termios mode{};
  return tcgetattr(STDIN_FILENO, &mode) == 0 && (mode.c_lflag & static_cast<tcflag_t>(ICANON)) == 0;
}

}  // namespace cpower
