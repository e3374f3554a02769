// What differs between the systems the calculator runs on: how the
// standard streams meet a screen, and where the "pause" command comes from.
#pragma once

#include <array>
#include <optional>

#include "screen.hpp"
#include "system_error.hpp"
// The outputs of this system's screens: platform_posix.hpp or
// platform_windows.hpp, as CMake names it beside its .cpp.
#include COMPLEX_POWER_PLATFORM_HEADER

namespace cpower {

// The standard streams as the user sees them. Each of standard output and
// standard error that is a screen shows the program's code page 866 texts
// readably, converted where they meet it: on Linux a terminal gets them in
// the character set of the user's locale; on Windows a console gets them
// as Unicode, whatever its code page. Files and pipes get the bytes as
// they are. Where the two show the same screen, they share its line.
class Console {
 public:
  // Allocates nothing itself. On Linux, where a standard stream is a
  // terminal, finding its character set may (newlocale, iconv_open), and
  // where memory runs out it makes do (terminal_charset.hpp).
  Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  Console(Console&&) = delete;
  Console& operator=(Console&&) = delete;

  Screen& screen() { return screen_; }

  // The pause's request as standard output's screen shows it, for a pause
  // of the program's own to write as it is; nullptr where standard output
  // is a file or a pipe, or where the system's pause writes its own.
  [[nodiscard]] const char* pause_request() const {
    return pause_request_[0] != '\0' ? pause_request_.data() : nullptr;
  }

  // Whether everything written to standard output reached the system
  // (output_check.hpp): what it still holds goes out now. Then, where the
  // system keeps an error for a close (a file on NFS), it is asked for.
  // Nothing when all was written; otherwise the reason of the first
  // failure, of code 0 where it is not known.
  std::optional<SystemError> finish();

 private:
  // The outputs live here, none on the heap, so that under a limit of
  // memory a run still gets its screen.
  ScreenLine out_line_;
  ScreenLine err_line_;  // unused where standard error shares out_line_
  StreamOutput plain_out_{stdout};
  StreamOutput plain_err_{stderr};
  ShownOutputs shown_;         // where a standard stream is a screen (or more)
  Output* out_ = &plain_out_;  // standard output's, one of those above
  Screen screen_{plain_out_, plain_err_};
  std::array<char, 512> pause_request_{};  // null-terminated
};

// True where standard input is a terminal that hands over bytes as they
// come, not a line at a time (stty raw, -icanon): a read ahead would take
// the pause's key and what the shell is to read after it.
bool input_is_a_terminal_without_lines();

// Runs the command "pause" through std::system and returns once it has
// ended: on Windows the command interpreter's own; on Linux the helper of
// that name installed for the program (run_pause_posix.cpp), with the
// terminal in the one-key mode meanwhile (terminal_mode.hpp).
void run_pause(Console& console);

}  // namespace cpower
