// The console on Windows: a console window shows the program's code page
// 866 texts as Unicode, and the command interpreter has "pause" built in.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "cp866_unicode.hpp"
#include "output_check.hpp"
#include "platform.hpp"

namespace cpower {

std::size_t ConsoleOutput::show(std::string_view cp866) {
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

bool ConsoleOutput::write_all(const wchar_t* text, std::size_t length) {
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

std::optional<SystemError> HandleOutput::send(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ==
        0) {
      return SystemError{static_cast<int>(GetLastError())};
    }
    if (written == 0) {  // as the run time takes a write of nothing
      return SystemError{ERROR_DISK_FULL};
    }
    bytes.remove_prefix(written);
  }
  return std::nullopt;
}

namespace {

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
Console::Console() {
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
    out_ = &shown_.out.emplace(out, out_line_);
  } else {
    out_ = &shown_.out_to_file.emplace(GetStdHandle(STD_OUTPUT_HANDLE));
  }
  Output* err = &plain_err_;
  if (HANDLE err_console = console_of(STD_ERROR_HANDLE)) {
    ScreenLine& line = out != nullptr ? out_line_ : err_line_;
    err = &shown_.err.emplace(err_console, line);
  }
  screen_ = Screen(*out_, *err);
}

// Windows tells nothing more at a close; a file on disk is flushed from the
// system's buffers instead, where a write that failed late shows (a network
// drive). A pipe is not: its flush would wait for the reader.
std::optional<SystemError> Console::finish() {
  if (std::optional<SystemError> failure = check_output(*out_, stdout)) {
    return failure;
  }
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the run time keeps handles as integers
  auto* handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
      FlushFileBuffers(handle) != 0) {
    return std::nullopt;
  }
  return SystemError{static_cast<int>(GetLastError())};
}

bool input_is_a_terminal_without_lines() { return false; }  // a console gives lines

// The command interpreter's own "pause". What standard output holds stays
// in its buffer meanwhile. A fixed command, no input of the user's in it;
// its result is not used.
void run_pause(Console& /*console*/) { [[maybe_unused]] const int ignored = std::system("pause"); }

}  // namespace cpower
