#include <io.h>
#include <windows.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "cp866_unicode.hpp"
#include "platform.hpp"

namespace cpower {

namespace {

// Writes code page 866 text to a console as Unicode, so that it reads
// whatever the console's code page is, without setting or asking it. Line
// ends become CR LF, as text mode writes them to files.
class ConsoleBuffer final : public ScreenBuffer {
 public:
  ConsoleBuffer(HANDLE console, ScreenLine& line) : ScreenBuffer(line), console_(console) {}

 protected:
  std::streamsize show(const char* data, std::streamsize size) override {
    constexpr std::size_t kChunk = 256;
    std::array<wchar_t, 2 * kChunk> wide{};  // a line end takes two
    const std::string_view text(data, static_cast<std::size_t>(size));
    for (std::size_t done = 0; done < text.size(); done += kChunk) {
      std::size_t length = 0;
      for (const char c : text.substr(done, kChunk)) {
        if (c == '\n') {
          wide[length++] = L'\r';
        }
        wide[length++] = static_cast<wchar_t>(unicode_of_cp866(static_cast<unsigned char>(c)));
      }
      if (!write_all(wide.data(), length)) {
        return static_cast<std::streamsize>(done);
      }
    }
    return size;
  }

 private:
  bool write_all(const wchar_t* text, std::size_t length) {
    while (length > 0) {
      DWORD written = 0;
      if (WriteConsoleW(console_, text, static_cast<DWORD>(length), &written, nullptr) == 0 ||
          written == 0) {
        return false;  // a closed console: the stream goes bad, the status is 2
      }
      text += written;
      length -= written;
    }
    return true;
  }

  HANDLE console_;
};

// The handle, when it is a console's; nullptr for a file, a pipe or NUL.
HANDLE console_of(DWORD standard_handle) {
  HANDLE handle = GetStdHandle(standard_handle);
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0
             ? handle
             : nullptr;
}

}  // namespace

// A console gets Unicode; files and pipes get the bytes through the C
// stream, unchanged, with its CR LF line ends. A process has one console,
// so standard output and standard error on it share its line; it echoes
// what is typed where standard input is that console in its echoing mode.
Console::Console() {
  DWORD input_mode = 0;
  HANDLE in = console_of(STD_INPUT_HANDLE);
  const bool echoes = in != nullptr && GetConsoleMode(in, &input_mode) != 0 &&
                      (input_mode & ENABLE_ECHO_INPUT) != 0;
  out_line_.echoes_input = echoes;
  err_line_.echoes_input = echoes;
  HANDLE out = console_of(STD_OUTPUT_HANDLE);
  if (out != nullptr) {
    out_.emplace(std::cout, std::make_unique<ConsoleBuffer>(out, out_line_));
  }
  if (HANDLE err = console_of(STD_ERROR_HANDLE)) {
    ScreenLine& line = out != nullptr ? out_line_ : err_line_;
    err_.emplace(std::cerr, std::make_unique<ConsoleBuffer>(err, line));
  }
}

// The command interpreter has "pause" built in, and a console has no mode
// for it to leave changed. A fixed command, no input of the user's in it;
// its result is not used.
void run_pause(const Console& /*console*/, std::ostream& /*err*/) {
  [[maybe_unused]] const int ignored = std::system("pause");
}

int close_error(std::FILE* file) {
  const int copy = _dup(_fileno(file));
  if (copy < 0) {
    return 0;
  }
  return _close(copy) == 0 ? 0 : errno;
}

}  // namespace cpower
