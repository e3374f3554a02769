// The terminal's one-key mode at the pause, with one owner: the calculator
// while it runs its helper, or the helper when it runs by itself.
//
// The owner sets the mode (no ICANON, no ECHO, VMIN 1, VTIME 0) and keeps
// it as tcgetattr reads it back, since a driver may adjust the flags; "is
// the mode still ours" compares with that. It puts the mode it found back
// on every way out, but never over a mode that someone else (the shell)
// has set since, and never while the terminal is someone else's: only
// where its process group is the terminal's foreground, or the terminal is
// not its controlling terminal at all (ENOTTY: setsid, su). A background
// write is refused rather than stopping it: SIGTTOU is handled, without
// SA_RESTART, around each one.
//
// - SIGINT, SIGQUIT, SIGTERM, SIGHUP: the mode goes back, then the signal,
//   with its default action again, ends the process.
// - SIGTSTP (Ctrl+Z): the mode goes back, then the process stops as by
//   default. Where its process group leads its session (xterm -e, script
//   -c, a desktop entry) the group is orphaned and the kernel discards
//   stops, so the one-key wait goes on. In an orphaned group that does not
//   lead its session the stop is discarded too and no SIGCONT comes, so
//   the terminal is taken again right after it.
// - SIGCONT: the mode found is the one to put back, unless the one-key
//   mode is still in force. In the foreground the one-key mode is set
//   again; in the background the process group stops for terminal input
//   (SIGTTIN), so that fg, which continues only a stopped job, brings the
//   wait back.
//
// A signal that was ignored when the mode was taken stays ignored. The
// handlers use only async-signal-safe calls, block one another, and never
// wait in a loop. One OneKeyMode at a time.
#pragma once

#include "pause_protocol.hpp"

namespace cpower {

// While it lives, the terminal on standard input, if it is one, waits for
// one key. Each mode it sets is told to `lifeline` (nonblocking, the
// lifeline's write end), unless that is -1.
class OneKeyMode {
 public:
  explicit OneKeyMode(int lifeline);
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
