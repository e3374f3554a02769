// The terminal's one-key mode at the pause, with one owner: the calculator
// while it runs its helper, or the helper when it runs by itself. The owner
// sets the mode and puts it back on every way out, but never over a mode
// that someone else (the shell) has set since, and never while the
// terminal is someone else's.
#pragma once

#include <termios.h>

namespace cpower {

// What the owner tells its helper through the lifeline each time it sets
// the one-key mode: the mode it will put back, and the one-key mode as the
// terminal reads it back (a driver may adjust the flags asked for).
struct TerminalModes {
  termios before;
  termios one_key;
};

// While it lives, the terminal on standard input, if it is one, waits for
// one key: no line editing, no echo, one byte a read. The mode goes back
// when it ends; on SIGINT, SIGQUIT, SIGTERM and SIGHUP, which then end the
// process; and at Ctrl+Z (SIGTSTP), which then stops it. Once continued
// (SIGCONT), it takes the mode it finds as the one to put back and sets
// the one-key mode again in the foreground; in the background it stops
// its process group for terminal input, so that fg brings the wait back. A
// process group that leads its session is orphaned: the kernel discards
// its stops, so there Ctrl+Z leaves the one-key mode as it is. A signal
// that was ignored when it was made stays ignored. One at a time.
class OneKeyMode {
 public:
  // Each mode set is told to `told_fd` (nonblocking), unless it is -1.
  explicit OneKeyMode(int told_fd);
  ~OneKeyMode();
  OneKeyMode(const OneKeyMode&) = delete;
  OneKeyMode& operator=(const OneKeyMode&) = delete;
  OneKeyMode(OneKeyMode&&) = delete;
  OneKeyMode& operator=(OneKeyMode&&) = delete;

 private:
  bool on_terminal_ = false;
};

// In the helper, once its calculator has ended: puts back the mode that
// the calculator last told through `lifeline`, where the terminal is still
// in the one-key mode it set, and still ours. Only a calculator killed by
// a signal it cannot handle (SIGKILL) leaves that to its helper.
void put_back_what_was_told(int lifeline);

}  // namespace cpower
