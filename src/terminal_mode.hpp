// The terminal's one-key mode at the pause, with one owner: the calculator
// while it runs its helper, or the helper when it runs by itself.
//
// The owner sets the mode (no ICANON, no ECHO, VMIN 1, VTIME 0) and keeps
// it as tcgetattr reads it back, since a driver may adjust the flags. It
// puts back what it changed on every way out, but never while the terminal
// is someone else's: only where its process group is the terminal's
// foreground, or the terminal is not its controlling terminal at all
// (ENOTTY: setsid, su). A background write is refused rather than stopping
// it: SIGTTOU is handled, without SA_RESTART, around each one. On its
// controlling terminal it puts back each of the four settings that is
// still as it set it, so that what someone changed meanwhile (stty -F from
// elsewhere) stays; on any other terminal, which no job control hands
// over, only where the whole mode is still its own.
//
// - SIGINT, SIGQUIT, SIGTERM, SIGHUP: the mode goes back, then the signal,
//   with its default action again, ends the process.
// - SIGTSTP (Ctrl+Z): the mode goes back, then the process stops as by
//   default, once however many came. Where its process group leads its
//   session (xterm -e, script -c, a desktop entry) the group is orphaned
//   and the kernel discards stops, so the one-key wait goes on. In an
//   orphaned group that does not lead its session the stop is discarded
//   too and no SIGCONT comes, so the terminal is taken again right after.
// - SIGCONT: an ending signal that waits acts first (kill %1 sends SIGTERM
//   and SIGCONT). Otherwise the mode found is the one to put back, unless
//   the one-key mode is still in force, and the one-key mode is set as any
//   job sets its terminal: in the background the kernel stops the process
//   group at that write, and fg continues it there, in the foreground, so
//   that no burst of bg and fg leaves the job stopped. The request to press
//   a key is shown again, as the screen has moved on.
// - On a terminal that is not its controlling terminal, the end of the
//   process that started it (SIGHUP, by PR_SET_PDEATHSIG on Linux) ends it,
//   as that terminal is then the shell's again.
//
// A signal that was ignored when the mode was taken stays ignored. The
// handlers use only async-signal-safe calls, block one another, and never
// wait in a loop. One OneKeyMode at a time.
#pragma once

#include "pause_protocol.hpp"

namespace cpower {

// While it lives, the terminal on standard input, if it is one, waits for
// one key. Each mode it sets is told to `lifeline` (nonblocking, the
// lifeline's write end), unless that is -1. `request`, where it is not
// nullptr, is shown on standard output again after a stop.
class OneKeyMode {
 public:
  OneKeyMode(int lifeline, const char* request);
  ~OneKeyMode();
  OneKeyMode(const OneKeyMode&) = delete;
  OneKeyMode& operator=(const OneKeyMode&) = delete;
  OneKeyMode(OneKeyMode&&) = delete;
  OneKeyMode& operator=(OneKeyMode&&) = delete;

 private:
  bool on_terminal_ = false;
};

// In the helper, once its calculator has ended: puts back the mode that
// the calculator last told (`told`, its last record in the lifeline),
// where the one-key mode was in force and the terminal is still in it, and
// still ours. Only a calculator killed by a signal it cannot handle
// (SIGKILL) leaves that to its helper.
void put_back_what_was_told(const TerminalModes& told);

}  // namespace cpower
