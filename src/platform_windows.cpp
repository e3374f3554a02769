// The console on Windows: a console window shows the program's code page
// 866 texts as Unicode, and the command interpreter has "pause" built in.
#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "cp866_unicode.hpp"
#include "output_check.hpp"
#include "platform.hpp"

namespace cpower {

namespace {

// Writes code page 866 text to a console as Unicode, so that it reads
// whatever the console's code page is, without setting or asking it. Line
// ends become CR LF, as text mode writes them to files. It keeps no buffer,
// so that every text is on screen as soon as it is written.
class ConsoleOutput final : public ScreenOutput {
 public:
  ConsoleOutput(HANDLE console, ScreenLine& line, OutputCheck* check)
      : ScreenOutput(line), console_(console), check_(check) {}

  void flush() override {}

 protected:
  std::size_t show(std::string_view cp866) override {
    constexpr std::size_t kChunk = 256;
    std::array<wchar_t, 2 * kChunk> wide{};  // a line end takes two
    for (std::size_t done = 0; done < cp866.size(); done += kChunk) {
      std::size_t length = 0;
      for (const char c : cp866.substr(done, kChunk)) {
        if (c == '\n') {
          wide[length++] = L'\r';
        }
        wide[length++] = static_cast<wchar_t>(unicode_of_cp866(static_cast<unsigned char>(c)));
      }
      if (!write_all(wide.data(), length)) {
        if (check_ != nullptr) {
          check_->failed(0);
        }
        return done;
      }
    }
    return cp866.size();
  }

 private:
  bool write_all(const wchar_t* text, std::size_t length) {
    while (length > 0) {
      DWORD written = 0;
      if (WriteConsoleW(console_, text, static_cast<DWORD>(length), &written, nullptr) == 0 ||
          written == 0) {
        return false;
      }
      text += written;
      length -= written;
    }
    return true;
  }

  HANDLE console_;
  OutputCheck* check_;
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
Console::Console(OutputCheck& output) {
  DWORD input_mode = 0;
  HANDLE in = console_of(STD_INPUT_HANDLE);
  const bool echoes = in != nullptr && GetConsoleMode(in, &input_mode) != 0 &&
                      (input_mode & ENABLE_ECHO_INPUT) != 0;
  out_line_.echoes_input = echoes;
  err_line_.echoes_input = echoes;
  HANDLE out = console_of(STD_OUTPUT_HANDLE);
  if (out != nullptr) {
    out_ = std::make_unique<ConsoleOutput>(out, out_line_, &output);
  } else {
    out_ = std::make_unique<StreamOutput>(stdout, &output);
  }
  if (HANDLE err = console_of(STD_ERROR_HANDLE)) {
    ScreenLine& line = out != nullptr ? out_line_ : err_line_;
    err_ = std::make_unique<ConsoleOutput>(err, line, nullptr);
  } else {
    err_ = std::make_unique<StreamOutput>(stderr);
  }
  screen_.emplace(*out_, *err_);
}

// The command interpreter's own "pause". The run time flushes standard
// output before it starts the command interpreter; the flush is made here
// first, so that a failure is seen with its own reason. A fixed command, no
// input of the user's in it; its result is not used.
void run_pause(Console& console) {
  console.screen().flush();
  [[maybe_unused]] const int ignored = std::system("pause");
}

}  // namespace cpower
