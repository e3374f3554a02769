// What differs between the systems the calculator runs on: how the
// standard streams meet a screen, and where the "pause" command comes from.
#pragma once

#include <array>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "screen.hpp"

namespace cpower {

class OutputCheck;

// An output on the heap, made with malloc: no allocation of a run may
// throw, and even the C++ run time's nothrow new throws, and so may abort,
// inside. nullptr where memory ran out.
struct FreeOutput {
  void operator()(Output* output) const {
    output->~Output();
    std::free(output);  // NOLINT(cppcoreguidelines-no-malloc)
  }
};
using OwnedOutput = std::unique_ptr<Output, FreeOutput>;

template <typename Made, typename... Arguments>
OwnedOutput make_output(Arguments&&... arguments) {
  void* room = std::malloc(sizeof(Made));  // NOLINT(cppcoreguidelines-no-malloc)
  return OwnedOutput(room != nullptr ? new (room) Made(std::forward<Arguments>(arguments)...)
                                     : nullptr);
}

// The standard streams as the user sees them. Each of standard output and
// standard error that is a screen shows the program's code page 866 texts
// readably, converted where they meet it: on Linux a terminal gets them in
// the character set of the user's locale; on Windows a console gets them
// as Unicode, whatever its code page. Files and pipes get the bytes as
// they are. Where the two show the same screen, they share its line.
// What fails to reach standard output goes to `output`.
class Console {
 public:
  explicit Console(OutputCheck& output);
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

 private:
  // Nothing here allocates but the outputs made for a screen, which fall
  // back to the plain ones where memory runs out.
  ScreenLine out_line_;
  ScreenLine err_line_;  // unused where standard error shares out_line_
  StreamOutput plain_out_;
  StreamOutput plain_err_;
  OwnedOutput shown_out_;  // where standard output is a screen
  OwnedOutput shown_err_;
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
