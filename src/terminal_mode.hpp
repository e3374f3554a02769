// The terminal's one-key mode at the pause, with one owner: the calculator
// while it runs its helper, or the helper when it runs by itself.
//
// The owner sets the mode (no ICANON, no ECHO, no IXON, VMIN 1, VTIME 0)
// and keeps it as tcgetattr reads it back, since a driver may adjust the
// flags. It reads and sets the mode only while the terminal is its own:
// its process group is the terminal's foreground, or the terminal is not
// its controlling terminal at all (ENOTTY: setsid, su). A write that the
// kernel would refuse in the background is refused rather than stopping
// it: SIGTTOU is handled, without SA_RESTART, around each one, so the
// process never stops in the background, where an ending signal could not
// act. It puts back what it changed on every way out. On its controlling
// terminal in the foreground, that is each of the five settings that is
// still as it set it, so that what someone changed meanwhile (stty -F
// from elsewhere) stays; where the shell has taken the terminal first (a
// wrapper that the signal ended at once), and on any other terminal, which
// no job control hands over, only where the whole mode is still its own,
// written then with SIGTTOU ignored.
//
// - SIGINT, SIGQUIT, SIGTERM, SIGHUP: the mode goes back for good, then
//   the signal's action from before acts: by default it ends the process;
//   a handler of the process's own (the calculator's, which ends its
//   helper first, to write its buffered result before it ends) is the
//   signal's again, and runs.
// - SIGTSTP (Ctrl+Z): the mode goes back, then the process stops as by
//   default, once however many came. Where its process group leads its
//   session (xterm -e, script -c, a desktop entry) the group is orphaned
//   and the kernel discards stops, so the one-key wait goes on. In an
//   orphaned group that does not lead its session the stop is discarded
//   too and no SIGCONT comes, so the terminal is taken again right after.
// - SIGCONT, and SIGWINCH, which the helper sends where fg handed the
//   terminal over without a SIGCONT (bash's fg of a job that runs): an
//   ending signal that waits acts first (kill %1 sends SIGTERM and
//   SIGCONT). Otherwise, in the foreground, the mode found is the one to
//   put back, unless the one-key mode is still in force, the one-key mode
//   is set and the request to press a key is shown again, as the screen
//   has moved on. In the background nothing is read or written: the mode
//   found there is the shell's line editor's.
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
// where the one-key mode was in force and the terminal is all still in
// it, also where the shell has taken the terminal meanwhile. Only a
// calculator killed by a signal it cannot handle (SIGKILL) leaves that to
// its helper.
void put_back_what_was_told(const TerminalModes& told);

}  // namespace cpower
