// The outputs of the console on Windows (platform.hpp,
// platform_windows.cpp): a console window shows the program's code page
// 866 texts as Unicode; a file or a pipe gets them with CR LF line ends.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string_view>

#include "screen.hpp"
#include "system_error.hpp"

namespace cpower {

// Writes code page 866 text to a console as Unicode, so that it reads
// whatever the console's code page is, without setting or asking it. Line
// ends become CR LF, as text mode writes them to files. It keeps no buffer,
// so that every text is on screen as soon as it is written.
class ConsoleOutput final : public ScreenOutput {
 public:
  ConsoleOutput(HANDLE console, ScreenLine& line) : ScreenOutput(line), console_(console) {}

 private:
  void do_flush() override {}
  std::size_t show(std::string_view cp866) override;
  bool write_all(const wchar_t* text, std::size_t length);

  HANDLE console_;
};

// Standard output as a file or a pipe: the bytes as they are, with CR LF
// line ends as text mode writes them, buffered as the C stream would, but
// written with the system's own call, so that a write that fails tells the
// system's reason (the run time leaves errno as it was after a write that
// the system cut short, as on a disk that fills). Each write goes on where
// the one before stopped, so that a short write is followed by the call
// that fails.
class HandleOutput final : public CrLfOutput {
 public:
  explicit HandleOutput(HANDLE handle) : handle_(handle) {}

 private:
  std::optional<SystemError> send(std::string_view bytes) override;

  HANDLE handle_;
};

// Standard output on a console, or else on a file or a pipe; standard
// error where it is a console.
struct ShownOutputs {
  std::optional<ConsoleOutput> out;
  std::optional<HandleOutput> out_to_file;
  std::optional<ConsoleOutput> err;
};

}  // namespace cpower
