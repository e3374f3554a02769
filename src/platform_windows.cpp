// The console on Windows: a console window shows the program's code page
// 866 texts as Unicode, and the command interpreter has "pause" built in.
#include <fcntl.h>
#include <io.h>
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
      : ScreenOutput(line, check), console_(console) {}

 private:
  void do_flush() override {}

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
        failed({static_cast<int>(GetLastError())});
        return done;
      }
    }
    return cp866.size();
  }

  bool write_all(const wchar_t* text, std::size_t length) {
    while (length > 0) {
      DWORD written = 0;
      if (WriteConsoleW(console_, text, static_cast<DWORD>(length), &written, nullptr) == 0) {
        return false;
      }
      if (written == 0) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
      }
      text += written;
      length -= written;
    }
    return true;
  }

  HANDLE console_;
};

// Standard output as a file or a pipe: the bytes as they are, with CR LF
// line ends as text mode writes them, buffered as the C stream would, but
// written with the system's own call, so that a write that fails tells the
// system's reason (the run time leaves errno as it was after a write that
// the system cut short, as on a disk that fills). Each write goes on where
// the one before stopped, so that a short write is followed by the call
// that fails.
class HandleOutput final : public Output {
 public:
  HandleOutput(HANDLE handle, OutputCheck& check) : Output(&check), handle_(handle) {}

 private:
  void do_write(std::string_view cp866) override {
    for (const char c : cp866) {
      if (size_ + 2 > buffer_.size()) {
        flush();
      }
      if (c == '\n') {
        buffer_[size_++] = '\r';
      }
      buffer_[size_++] = c;
    }
  }

  void do_flush() override {
    const char* next = buffer_.data();
    std::size_t left = size_;
    size_ = 0;
    while (left > 0) {
      DWORD written = 0;
      if (WriteFile(handle_, next, static_cast<DWORD>(left), &written, nullptr) == 0) {
        failed({static_cast<int>(GetLastError())});
        return;
      }
      if (written == 0) {  // as the run time takes a write of nothing
        failed({ERROR_DISK_FULL});
        return;
      }
      next += written;
      left -= written;
    }
  }

  HANDLE handle_;
  std::array<char, 4096> buffer_{};
  std::size_t size_ = 0;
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

// A console gets Unicode; files and pipes get the bytes unchanged, with CR
// LF line ends. A process has one console, so standard output and standard
// error on it share its line; it echoes what is typed where standard input
// is that console in its echoing mode. A file or a pipe on standard input
// is read in binary mode, so that its bytes reach the reader as they are
// (a 0x1A byte is no end of input there, nor CR LF one byte); a console
// keeps the text mode, where Ctrl+Z ends the input, as for any program.
Console::Console(OutputCheck& output) : plain_out_(stdout, &output), plain_err_(stderr) {
  DWORD input_mode = 0;
  HANDLE in = console_of(STD_INPUT_HANDLE);
  if (in == nullptr) {
    _setmode(_fileno(stdin), _O_BINARY);
  }
  const bool echoes = in != nullptr && GetConsoleMode(in, &input_mode) != 0 &&
                      (input_mode & ENABLE_ECHO_INPUT) != 0;
  out_line_.echoes_input = echoes;
  err_line_.echoes_input = echoes;
  HANDLE out = console_of(STD_OUTPUT_HANDLE);
  if (out != nullptr) {
    shown_out_ = make_output<ConsoleOutput>(out, out_line_, &output);
  } else {
    shown_out_ = make_output<HandleOutput>(GetStdHandle(STD_OUTPUT_HANDLE), output);
  }
  if (HANDLE err = console_of(STD_ERROR_HANDLE)) {
    ScreenLine& line = out != nullptr ? out_line_ : err_line_;
    shown_err_ = make_output<ConsoleOutput>(err, line, nullptr);
  }
  screen_ = Screen(shown_out_ ? *shown_out_ : static_cast<Output&>(plain_out_),
                   shown_err_ ? *shown_err_ : static_cast<Output&>(plain_err_));
}

bool input_is_a_terminal_without_lines() { return false; }  // a console gives lines

// The command interpreter's own "pause". What standard output holds stays
// in its buffer meanwhile. A fixed command, no input of the user's in it;
// its result is not used.
void run_pause(Console& /*console*/) { [[maybe_unused]] const int ignored = std::system("pause"); }

}  // namespace cpower
