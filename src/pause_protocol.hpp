// What the calculator tells its pause helper, and how; both include this.
//
// - COMPLEX_POWER_LIFELINE is RELEASE,FD,INPUT. RELEASE is the
//   calculator's version: a helper of another release refuses to pause
//   (kRefusedStatus), and the calculator says so. FD names the read end of
//   a pipe, the lifeline: the calculator holds its only write end, which
//   the kernel closes when the calculator ends by any means (SIGKILL too),
//   so the helper sees it hang up; it is empty where no pipe could be
//   made. INPUT is "failed" where the calculator's standard input, no
//   terminal, has already failed, and the helper then waits for no key;
//   else "read". A
//   calculator always sets the variable, so the helper knows that a
//   calculator started it.
// - Where standard input is a terminal, the calculator writes a
//   TerminalModes record into the lifeline each time it takes the terminal
//   for the pause and each time it gives it up (at a stop). The helper
//   reads a key only while the last record lets it, so that it does not
//   read a terminal that the shell has taken back (in the background the
//   read would stop the job behind the shell's back); once the lifeline has
//   hung up, the last record tells it whether to put the mode back.
// - COMPLEX_POWER_REQUEST is the request to press a key as the
//   calculator's screen shows it, where standard output is a terminal.
#pragma once

#include <termios.h>

namespace cpower {

inline constexpr const char* kLifelineVariable = "COMPLEX_POWER_LIFELINE";
inline constexpr const char* kRequestVariable = "COMPLEX_POWER_REQUEST";

// The helper's exit status where it refuses a calculator of another release.
inline constexpr int kRefusedStatus = 3;

// The mode that the calculator will put back, and the one-key mode as the
// terminal read it back (a driver may adjust the flags asked for).
struct TerminalModes {
  termios before;
  termios one_key;
  // The terminal is the pause's: the one-key mode is in force, or could
  // not be set and the terminal will answer a read itself.
  bool take_keys;
};

}  // namespace cpower
