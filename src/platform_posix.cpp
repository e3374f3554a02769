// The console on Linux: a terminal shows the program's code page 866 texts
// in the character set of the user's locale.
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "output_check.hpp"
#include "platform.hpp"
#include "terminal_charset.hpp"
#include "texts.hpp"

namespace cpower {

namespace {

// Hands what it is given to a C stream, converted from code page 866. It
// keeps no buffer of its own: the C stream buffers, as it does for the
// standard streams.
class TerminalOutput final : public ScreenOutput {
 public:
  TerminalOutput(std::FILE* file, const TerminalCharset& charset, ScreenLine& line,
                 OutputCheck* check)
      : ScreenOutput(line, check), file_(file), charset_(charset) {}

 private:
  void do_flush() override {
    forget_c_library_error();
    if (std::fflush(file_) != 0) {
      failed(c_library_error());
    }
  }

  std::size_t show(std::string_view cp866) override {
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

  std::FILE* file_;
  TerminalCharset charset_;
};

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

Console::Console(OutputCheck& output) : plain_out_(stdout, &output), plain_err_(stderr) {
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
      shown_out_ = make_output<TerminalOutput>(stdout, charset, out_line_, &output);
      constexpr std::string_view request = texts::press_any_key.view();
      static_assert(request.size() * TerminalCharset::kMaxForm < sizeof pause_request_);
      pause_request_[charset.convert(request, pause_request_.data())] = '\0';
    }
    if (err_terminal) {
      ScreenLine& line = err_terminal == out_terminal ? out_line_ : err_line_;
      shown_err_ = make_output<TerminalOutput>(stderr, charset, line, nullptr);
    }
  }
  screen_ = Screen(shown_out_ ? *shown_out_ : static_cast<Output&>(plain_out_),
                   shown_err_ ? *shown_err_ : static_cast<Output&>(plain_err_));
}

bool input_is_a_terminal_without_lines() {
  termios mode{};
  return tcgetattr(STDIN_FILENO, &mode) == 0 && (mode.c_lflag & static_cast<tcflag_t>(ICANON)) == 0;
}

}  // namespace cpower
