// What the calculator tells its pause helper, and how; both include this.
//
// - COMPLEX_POWER_LIFELINE names the read end of a pipe, the lifeline: the
//   calculator holds its only write end, which the kernel closes when the
//   calculator ends by any means (SIGKILL too), so the helper sees it hang
//   up. A calculator always names it, with an empty value where it could
//   make no pipe, so the helper knows that a calculator started it.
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
